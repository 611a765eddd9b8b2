// The help texts, made from cli/reference.h.
#pragma once

#include <string>
#include <string_view>

namespace kelvoran::cli {

// The help of a command; for "", the general help.
std::string HelpText(std::string_view command);

// The lines after a usage error's message: the usage of the command ("" for none) and where to
// read more.
std::string UsageHint(std::string_view command);

}  // namespace kelvoran::cli
