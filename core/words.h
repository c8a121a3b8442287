// Words listed in a message: "a", "a or b", "a, b or c" (or with "and":
// "a, b and c"), as the command line and the windows say which words an
// option takes or which options go together.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace core {

std::string listWords(std::span<const std::string_view> words, std::string_view conjunction = "or");
std::string listWords(std::span<const std::string> words, std::string_view conjunction = "or");

}  // namespace core
