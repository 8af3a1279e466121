#pragma once
// The dialog that asks for a user name and password when a site or a proxy
// answers with a login request (HTTP 401 or 407). What is typed is handed to
// the engine for this run only; nothing of it is stored.
#include <functional>
#include <optional>
#include <string>

namespace platform {

struct LoginPrompt {
    std::string host;  // with ":port" when it is not the scheme's own
    std::string realm;
    bool proxy = false;
    // The previous answer was refused.
    bool retry = false;
};

struct LoginAnswer {
    std::string user;
    std::string password;
};

// The sentence the dialog shows for a prompt.
std::string login_prompt_text(const LoginPrompt& prompt);

// Tests answer the prompts themselves (nothing: cancelled) instead of the
// dialog; an empty function brings the dialog back.
using LoginResponder = std::function<std::optional<LoginAnswer>(const LoginPrompt&)>;
void set_login_responder(LoginResponder responder);

}  // namespace platform
