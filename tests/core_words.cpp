// Words listed in messages: none, one, two joined by the conjunction, and
// longer lists with commas before the last two, from either kind of string.
#include "core/words.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

TEST(Words, ListsWithCommasAndTheConjunctionBeforeTheLast)
{
    struct Case {
        std::vector<std::string> words;
        const char* conjunction;
        const char* expected;
    } const cases[] = {
        {{}, "or", ""},
        {{"graph"}, "or", "graph"},
        {{"graph", "phase"}, "or", "graph or phase"},
        {{"graph", "phase", "pseudo", "five"}, "or", "graph, phase, pseudo or five"},
        {{"--window W", "--order P"}, "and", "--window W and --order P"},
        {{"a", "b", "c"}, "and", "a, b and c"},
        {{"", "b", ""}, "or", ", b or "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(core::listWords(c.words, c.conjunction), c.expected) << c.expected;
        const std::vector<std::string_view> views(c.words.begin(), c.words.end());
        EXPECT_EQ(core::listWords(views, c.conjunction), c.expected) << c.expected;
    }
    const std::vector<std::string> three{"none", "lsm", "spline"};
    EXPECT_EQ(core::listWords(three), "none, lsm or spline") << "or unless said";
}

}  // namespace
