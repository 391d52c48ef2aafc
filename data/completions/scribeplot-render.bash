# bash completion for scribeplot-render                     -*- shell-script -*-

_scribeplot_render() {
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}

    case $prev in
        -o|--output)
            COMPREPLY=($(compgen -f -- "$cur"))
            return ;;
        --settings|--font-file)
            COMPREPLY=($(compgen -f -- "$cur"))
            return ;;
        --format)
            COMPREPLY=($(compgen -W 'bmp dib pcx png tif tiff pbm ppm' -- "$cur"))
            return ;;
        --tiff-compression)
            COMPREPLY=($(compgen -W 'g4 g3 g3-2d deflate lzw none' -- "$cur"))
            return ;;
        --depth)
            COMPREPLY=($(compgen -W '1 4 8 24' -- "$cur"))
            return ;;
        --page-sizing|--stretch)
            COMPREPLY=($(compgen -W 'on off' -- "$cur"))
            return ;;
        --enlarge)
            COMPREPLY=($(compgen -W 'scale pad' -- "$cur"))
            return ;;
        --reduce)
            COMPREPLY=($(compgen -W 'scale truncate wrap' -- "$cur"))
            return ;;
        --require)
            COMPREPLY=($(compgen -W 'size=green size=dark-green size=yellow size=red quality=green quality=dark-green quality=yellow quality=red' -- "$cur"))
            return ;;
        --font)
            local IFS=$'\n'
            COMPREPLY=($(compgen -W "$(fc-list : family 2>/dev/null | cut -d, -f1 | sort -u)" -- "$cur"))
            return ;;
        --lines|--jobs|--font-size|--font-index|--weight|--dpi|--print-dpi|--logical-dpi|--screen-pixels|--screen-size|--text-color|--background|--page-width|--margins|--max-error|--page-height)
            return ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '-o --output --info --format --require --settings --no-settings --jobs --lines --font --font-size --font-file --font-index --weight --italic --dpi --print-dpi --logical-dpi --screen-pixels --screen-size --depth --text-color --background --page-sizing --page-width --margins --enlarge --reduce --stretch --max-error --page-height --tiff-compression -h --help -V --version' -- "$cur"))
        return
    fi
    COMPREPLY=($(compgen -f -- "$cur"))
}
complete -o filenames -F _scribeplot_render scribeplot-render
