/*
 * Fetches images and small text replies with curl. An image is looked for in the cache first; only
 * when it is absent does curl write a temporary file, which is checked and renamed, and from there
 * both cases read and decode the cached bytes alike. Text replies bypass the cache.
 */
#include "render/skin_download.h"

#include <array>

#include "foundation/curl.h"
#include "platform/env.h"
#include "platform/files.h"

ConsoleWindow download_console_window() {
    return env_get("ZARN_DATA") ? ConsoleWindow::Hidden : ConsoleWindow::Shared;
}

namespace {

// Downloads url into path through its ".part" name; false when nothing usable arrived.
bool download_into_cache(const std::filesystem::path& path, const std::string& url) {
    (void)dir_create_all(path.parent_path());
    const std::filesystem::path part = part_path(path);
    const std::array files{CurlFile{url, part}};
    CurlDownloadOptions options;
    options.max_time_seconds = 20;
    options.max_file_bytes = kImageDownloadCap;
    options.window = download_console_window();
    const Result<int> ran = curl_download_files(files, options);
    if (!ran.ok()) return false;
    // curl stops at the cap only where the server announces the size; a body that
    // grew past it unannounced is caught here.
    const Result<uint64_t> size = ::file_size(part);
    // curl may have run and still exited with an error code, so that code, the file's presence and
    // its size are each checked before it can get its cache name.
    if (ran.value() != 0 || !size.ok() || size.value() > kImageDownloadCap) {
        path_remove_quietly(part);
        return false;
    }
    return file_rename(part, path).ok();
}

}  // namespace

std::optional<PngImage> cached_image_fetch(const std::filesystem::path& cache_path, const std::string& url) {
    if (!is_file(cache_path) && !download_into_cache(cache_path, url)) return std::nullopt;
    // One byte beyond the cap is asked for: 1048577 bytes back mean too large, while a file of
    // exactly 1048576 passes, and memory stays bounded whatever the file's size.
    const Result<std::string> bytes = file_read_prefix(cache_path, size_t(kImageDownloadCap) + 1);
    if (!bytes.ok() || bytes.value().size() > kImageDownloadCap) return std::nullopt;
    const std::string& data = bytes.value();
    auto image = png_decode(std::span(reinterpret_cast<const uint8_t*>(data.data()), data.size()), kImageRgbaCap);
    if (!image.ok()) return std::nullopt;
    return std::move(image).value();
}

std::optional<std::string> curl_fetch(const std::string& url) {
    CurlLimits limits;
    limits.max_time_seconds = 15;
    limits.max_response_bytes = kLookupReplyCap;
    auto reply = curl_request("GET", url, std::nullopt, std::nullopt, std::nullopt, limits);
    if (!reply.ok() || reply.value().status >= 400) return std::nullopt;
    return std::move(reply.value().body);
}
