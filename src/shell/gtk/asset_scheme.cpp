/*
 * Serves the page's files over the private scheme out of gzip-compressed memory. A request's path
 * is reduced to an asset name, looked up through the registered callback, inflated, and sent as a
 * memory stream with its type and security headers. An unknown asset and one that fails to inflate
 * both end in a not-found error, but only the second is logged.
 */
#include "shell/gtk/asset_scheme.hpp"

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <memory>

#include "support/log.hpp"

namespace kelo::gtk {

namespace {

template <class T>
struct GObjectUnref {
  void operator()(T* object) const { g_object_unref(object); }
};
template <class T>
using Owned = std::unique_ptr<T, GObjectUnref<T>>;

// Null, "" and "/" all give "index.html", while "//a/b.js" gives "a/b.js".
std::string asset_path(const char* request_path) {
  std::string_view path = request_path != nullptr ? request_path : "";
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  return path.empty() ? std::string("index.html") : std::string(path);
}

void answer(WebKitURISchemeRequest* request, const PageAssets& assets) {
  const std::string path = asset_path(webkit_uri_scheme_request_get_path(request));
  // An empty callback counts as finding nothing, since calling it would throw.
  const auto asset = assets ? assets(path) : std::nullopt;
  std::string error;
  auto bytes = asset ? inflate_gzip(asset->gzip_bytes, &error) : std::nullopt;
  if (!bytes) {
    if (asset) log::kelo("page asset " + path + " could not be read: " + error);
    GError* failure =
        g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "%s is not part of the page", path.c_str());
    webkit_uri_scheme_request_finish_error(request, failure);
    g_error_free(failure);
    return;
  }
  // The inflated string moves to the heap so that the GBytes can point into it without a copy; the
  // free function deletes it once the last reference is gone.
  auto* owned = new std::string(std::move(*bytes));
  const gsize size = owned->size();
  GBytes* body = g_bytes_new_with_free_func(
      owned->data(), size, [](gpointer data) { delete static_cast<std::string*>(data); }, owned);
  Owned<GInputStream> stream(g_memory_input_stream_new_from_bytes(body));
  g_bytes_unref(body);
  Owned<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  const std::string mime(asset->mime_type);
  // The headers replace what the response had, the content type included: it goes in with them
  // (without it, style sheets are refused under nosniff).
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", mime.c_str());
  soup_message_headers_append(headers, "Content-Security-Policy",
                              std::string(content_security_policy).c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_response_set_content_type(response.get(), mime.c_str());
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

bool is_page_address(std::string_view uri) {
  const std::string prefix = std::string(asset_scheme) + "://app/";
  return uri.starts_with(prefix);
}

void register_asset_scheme(WebKitWebContext* context, PageAssets assets) {
  const std::string scheme(asset_scheme);
  // The registration holds its own heap copy of `assets`, which the last callback deletes when
  // WebKit lets go of it.
  webkit_web_context_register_uri_scheme(
      context, scheme.c_str(),
      [](WebKitURISchemeRequest* request, gpointer data) {
        answer(request, *static_cast<PageAssets*>(data));
      },
      new PageAssets(std::move(assets)),
      [](gpointer data) { delete static_cast<PageAssets*>(data); });
}

std::optional<std::string> inflate_gzip(std::string_view gzip_bytes, std::string* error) {
  Owned<GZlibDecompressor> decompressor(g_zlib_decompressor_new(G_ZLIB_COMPRESSOR_FORMAT_GZIP));
  std::string out;
  char buffer[16384];
  const char* in = gzip_bytes.data();
  gsize left = gzip_bytes.size();
  // Each pass yields at most 16384 bytes, so an asset of 40000 bytes takes at least three. All the
  // remaining input is offered each time and marked as the end, so a truncated stream gives an
  // error instead of waiting for more.
  for (;;) {
    gsize read = 0, written = 0;
    GError* failure = nullptr;
    const auto result =
        g_converter_convert(G_CONVERTER(decompressor.get()), in, left, buffer, sizeof(buffer),
                            G_CONVERTER_INPUT_AT_END, &read, &written, &failure);
    if (result == G_CONVERTER_ERROR) {
      if (error != nullptr) *error = failure->message;
      g_error_free(failure);
      return std::nullopt;
    }
    in += read;
    // A pass may consume only part of the input, so the pointer and the count must advance
    // together.
    left -= read;
    out.append(buffer, written);
    if (result == G_CONVERTER_FINISHED) return out;
  }
}

}  // namespace kelo::gtk
