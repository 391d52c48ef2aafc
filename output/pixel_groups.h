// The row kernel of the formats that convert: each source byte of the
// rendered bitmap (8 pixels) becomes a ready group of bytes taken from a
// table of 256 groups, one per source byte value, copied with a length the
// compiler knows, so that each copy is a few plain moves.
#pragma once

#include <cstring>

#include "platform/platform.h"

namespace pixel_groups_detail {

template <DWORD kGroup>
inline DWORD Copy(const BYTE* table, const BYTE* src, DWORD used, DWORD outBytes, BYTE* out) {
  const DWORD whole = used < outBytes / kGroup ? used : outBytes / kGroup;
  for (DWORD s = 0; s < whole; ++s) std::memcpy(out + s * kGroup, table + src[s] * kGroup, kGroup);
  DWORD at = whole * kGroup;
  if (whole < used && at < outBytes) {
    std::memcpy(out + at, table + src[whole] * kGroup, outBytes - at);
    at = outBytes;
  }
  return at;
}

}  // namespace pixel_groups_detail

// Copies the groups of src[0 .. used) to out, `group` bytes each (1, 4, 8
// or 24 have kernels of their own; table holds 256 x group bytes), and stops
// at `outBytes`: a group that would run past it is cut there, groups after
// it are dropped. Returns the bytes written (at most outBytes); bytes past
// them are not touched.
inline DWORD CopyPixelGroups(const BYTE* table, DWORD group, const BYTE* src, DWORD used, DWORD outBytes,
                             BYTE* out) {
  switch (group) {
    case 1:
      return pixel_groups_detail::Copy<1>(table, src, used, outBytes, out);
    case 4:
      return pixel_groups_detail::Copy<4>(table, src, used, outBytes, out);
    case 8:
      return pixel_groups_detail::Copy<8>(table, src, used, outBytes, out);
    case 24:
      return pixel_groups_detail::Copy<24>(table, src, used, outBytes, out);
    default: {
      // Any other group length: the same rule, one byte at a time.
      DWORD at = 0;
      for (DWORD s = 0; s < used && at < outBytes; ++s)
        for (DWORD k = 0; k < group && at < outBytes; ++k) out[at++] = table[src[s] * group + k];
      return at;
    }
  }
}
