#pragma once
// What the address box makes of a typed text that is no address: a search with the search
// engine of the settings ([Korrix] Busqueda, a URL holding "%s"). Qt Core only.
#include <QString>

// The search URL the shipped settings name: the first engine of the shipped "buscadores"
// folder that takes a query.
inline constexpr char kShippedSearchUrl[] = "https://duckduckgo.com/?q=%s";

// True when typed (trimmed) is meant as an address rather than words to search for: it has
// a scheme ("http:", "file:", "about:", "mailto:" ...), is a local path ("/", "~", "./"),
// or its host part (up to the first "/", "?" or "#") holds a dot or a port, is "localhost"
// or an IPv6 literal in brackets, and it holds no blank. Empty text is no address.
bool LooksLikeAddress(const QString& typed);

// The address that searches for query (trimmed) with searchUrl: every "%s" replaced by the
// query percent-encoded as UTF-8 (a blank as "%20", nothing left that could end the
// parameter: "&", "#", "+", "%" are encoded too). A searchUrl without "%s", or whose result
// is no http or https address, searches with kShippedSearchUrl instead.
QString SearchAddress(const QString& searchUrl, const QString& query);

// What Enter on typed loads: typed itself when it LooksLikeAddress or is blank, else
// SearchAddress(searchUrl, typed).
QString TypedToAddress(const QString& typed, const QString& searchUrl);
