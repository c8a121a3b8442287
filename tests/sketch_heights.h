// Expected heights files for Skorvel's tests.
#pragma once

#include <string>
#include <vector>

namespace sketch_test {

// The bytes of a heights file: the header and each height followed by CR LF.
inline std::string heightsFile(const std::string& header, const std::vector<int>& heights)
{
    std::string text = header + "\r\n";
    for (int h : heights)
        text += std::to_string(h) + "\r\n";
    return text;
}

// n copies of a height.
inline std::vector<int> repeated(int height, int n)
{
    return std::vector<int>(static_cast<std::size_t>(n), height);
}

inline std::vector<int> concat(std::vector<int> a, const std::vector<int>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace sketch_test
