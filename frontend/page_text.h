// The readable text of a web page the app ships (a file:// address), for the desktop's stand-in
// of the phone's web view, which has no browser engine to show the page itself.
#pragma once

#include <string>

namespace frontend {

// Paragraphs separated by blank lines, runs of spaces made one; empty when `url` is not a
// file:// address, or the file cannot be read or holds no text. Pages over 1 MiB are not read.
std::string pageText(const std::string& url);

}  // namespace frontend
