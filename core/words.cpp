#include "core/words.h"

namespace core {

namespace {

template <class Word>
std::string listed(std::span<const Word> words, std::string_view conjunction)
{
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) {
            if (i + 1 == words.size()) {
                text += ' ';
                text += conjunction;
                text += ' ';
            } else {
                text += ", ";
            }
        }
        text += words[i];
    }
    return text;
}

}  // namespace

std::string listWords(std::span<const std::string_view> words, std::string_view conjunction)
{
    return listed(words, conjunction);
}

std::string listWords(std::span<const std::string> words, std::string_view conjunction)
{
    return listed(words, conjunction);
}

}  // namespace core
