// What the manager asks of the machine around it: its web browser and its address.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace keystead {

// The program that the user's registry names for "http\shell\open\command", else xdg-open.
std::optional<std::string> GetDefaultBrowserPath();

// On failure both return false and set `message` to a CP949 text for the user.
bool LaunchBrowser(std::string_view browserPath, std::string_view url, std::string& message);
bool OpenDefaultBrowser(std::string_view url, std::string& message);

// The host name's first IPv4 address as eight capital hexadecimal digits, else that of loopback.
std::string GetLocalIPHex();

}  // namespace keystead
