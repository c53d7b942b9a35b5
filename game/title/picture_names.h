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
// Whether picture n's name in that language holds `query` (case-insensitive for Latin letters).
bool nameHolds(std::int32_t n, const std::string& query, const std::string& country);

}  // namespace game::picture_names
