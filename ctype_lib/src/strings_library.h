// The strings library's declarations, without the macros that share their names with our entry points.
#pragma once

// clang-format off
#include <my_global.h>
#include <m_ctype.h>
#include <my_sys.h>
// clang-format on

#undef my_strnncoll
#undef my_caseup_str
#undef my_casedn_str
