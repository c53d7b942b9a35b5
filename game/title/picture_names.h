#pragma once
// The built-in pictures' names and categories in the three languages (assets/LEVEL/names.json,
// made by the art tools), read once on first use. Own pictures and numbers the file does not
// know have no name.
#include <cstdint>
#include <string>
#include <vector>

namespace game::picture_names {

// Picture n's name in the language of `country` ("en", "kr", "jp"; others read English), or "".
std::string nameOf(std::int32_t n, const std::string& country);
// Picture n's category key (its English name, "Animals & Nature", ...), or "".
std::string categoryOf(std::int32_t n);
// The category keys in the art's order, and one's caption in a language.
const std::vector<std::string>& categories();
std::string categoryCaption(const std::string& key, const std::string& country);
// Whether picture n's name in that language holds `query`, both folded (below).
bool nameHolds(std::int32_t n, const std::string& query, const std::string& country);
// Whether the name or one of the picture's keywords in that language (assets/LEVEL/keywords.json,
// CLDR's words for the emoji: ネコ for the cats) holds `query`, all folded.
bool matches(std::int32_t n, const std::string& query, const std::string& country);
// Text as the search compares it: Latin letters in lower case, full-width letters, digits and
// signs as their ASCII forms, the ideographic space as a space, half-width katakana as full-width
// ones (with their voicing marks joined), and katakana as hiragana.
std::string folded(const std::string& utf8);

}  // namespace game::picture_names
