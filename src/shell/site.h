#pragma once

#include <string>

// The product's web site and support address, as the program shows and opens them.
namespace dowsel::site {

inline const std::string host = "dowsel.app";
inline const std::string address = "https://" + host;  // also the default update base
inline const std::string supportAddress = "support@" + host;

inline std::string page(const std::string& path) { return address + path; }

}  // namespace dowsel::site
