// The program's version, as both programs print it.
#pragma once

constexpr const char* kScribeplotVersion = "3.0";
