#pragma once
// The local files the service client keeps: the pick-list cache (one file per county and kind,
// fetched once per library load), the nickname file with its version record, and the purge of
// the cache folder at library load. The client members live in Caches.cpp.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace corvinel {

// "C:\Program Files\Velmor\Internet Cache\": the pick-list files lie directly in it, the image
// viewer's page cache in one sub-folder per county.
inline constexpr const char* kInternetCacheDir = "C:\\Program Files\\Velmor\\Internet Cache\\";
std::filesystem::path InternetCacheFolder();

// "BookTypes.ult", "DocTypes.ult", ... by kind 0..6; "" for any other kind.
std::string PickListKindName(int32_t Kind);

// The cache file name of a county's pick list: trim(County + "_" + kind name), made safe as one
// file name inside the cache folder. Bytes that could leave the folder or are not allowed in a
// file name ("/", "\", ":", control characters, ...) and "%" itself become "%XX", so different
// counties never share a file; an over-long name is shortened with a hash of the whole.
std::string PickListFileName(std::string_view County, int32_t Kind);

// "C:\Program Files\Velmor\nickname.dat" and the version record "SearchManager1.ini"
// (section "MAIN", key "NICKNAMEFILEVERSION") beside it.
std::filesystem::path NickNameFilePath();
std::filesystem::path NickNameVersionFile();

}  // namespace corvinel
