/*
 * Turns requests about saved logins into asynchronous libsecret calls on items of one schema. Each
 * request first asks session_bus_known; without a bus its callback gets a fixed answer from the
 * main loop and libsecret is not called. Otherwise the callback moves into a small heap record
 * that travels as the call's user data, and an on_ function takes it back, finishes the libsecret
 * call and answers. Nothing is remembered here between requests.
 */
#include "platform/services/SavedLogins.h"

#include <libsecret/secret.h>

#include <memory>
#include <utility>

#include "platform/services/SessionBus.h"

namespace platform {

namespace {

// Static, so the pointer stays good while asynchronous calls still use it. With SECRET_SCHEMA_NONE
// libsecret matches the schema's name too, so a search or clear without attributes reaches only
// items stored under it. A login carries origin and user, a never mark origin and never; the null
// entry ends the list.
const SecretSchema* schema() {
    static const SecretSchema s = {
        "org.tarnel.Browser.Login",
        SECRET_SCHEMA_NONE,
        {
            {"origin", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"never", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return &s;
}

std::string text_of(const char* s) {
    return s ? std::string(s) : std::string();
}

struct FindCall {
    SavedLogins::Found found;
};

// Sorts the items of one site: those with never set to "1" only raise the flag, the rest can
// become logins. On an error the list is null, so the answer is a Site with store false and
// nothing in it.
void on_searched(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<FindCall> call(static_cast<FindCall*>(data));
    GError* error = nullptr;
    GList* items = secret_service_search_finish(nullptr, result, &error);
    SavedLogins::Site site;
    site.store = error == nullptr;
    if (error) {
        g_error_free(error);
    }
    for (GList* i = items; i; i = i->next) {
        auto* item = SECRET_ITEM(i->data);
        GHashTable* attributes = secret_item_get_attributes(item);
        const std::string never =
            text_of(static_cast<const char*>(g_hash_table_lookup(attributes, "never")));
        const std::string user =
            text_of(static_cast<const char*>(g_hash_table_lookup(attributes, "user")));
        g_hash_table_unref(attributes);
        if (never == "1") {
            site.never = true;
            continue;
        }
        // The secret may be missing, for instance when the item stayed locked, and the text is
        // null when the secret is not plain text; such items, and empty passwords, are left out.
        SecretValue* value = secret_item_get_secret(item);
        const char* password = value ? secret_value_get_text(value) : nullptr;
        if (password && *password) {
            site.logins.push_back(SavedLogins::Login{user, password});
        }
        // The password text belongs to the value, so the value is released only after the login
        // has copied it.
        if (value) {
            secret_value_unref(value);
        }
    }
    g_list_free_full(items, g_object_unref);
    call->found(std::move(site));
}

struct ListCall {
    SavedLogins::Listed listed;
};

void on_listed(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<ListCall> call(static_cast<ListCall*>(data));
    GError* error = nullptr;
    GList* items = secret_service_search_finish(nullptr, result, &error);
    SavedLogins::Listing listing;
    listing.store = error == nullptr;
    if (error) {
        g_error_free(error);
    }
    for (GList* i = items; i; i = i->next) {
        GHashTable* attributes = secret_item_get_attributes(SECRET_ITEM(i->data));
        const auto attribute = [&](const char* name) {
            return text_of(static_cast<const char*>(g_hash_table_lookup(attributes, name)));
        };
        // Without this test a mark would show up as a login with an empty user name.
        if (attribute("never") != "1") {
            listing.entries.push_back(SavedLogins::Entry{attribute("origin"), attribute("user")});
        }
        g_hash_table_unref(attributes);
    }
    g_list_free_full(items, g_object_unref);
    call->listed(std::move(listing));
}

struct DoneCall {
    SavedLogins::Done done;
};

void on_stored(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<DoneCall> call(static_cast<DoneCall*>(data));
    const bool ok = secret_password_store_finish(result, nullptr);
    call->done(ok);
}

void on_cleared(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<DoneCall> call(static_cast<DoneCall*>(data));
    GError* error = nullptr;
    // The result is false both on failure and when nothing matched; only the error tells these
    // apart.
    secret_password_clear_finish(result, &error);
    // Nothing to remove is no failure.
    const bool ok = error == nullptr;
    if (error) {
        g_error_free(error);
    }
    call->done(ok);
}

// The store's own calls may come back at once on a machine without a
// session bus; every answer still goes through the main loop.
void answer_later(std::function<void()> answer) {
    // Lives on the heap until the idle source has run once; G_SOURCE_REMOVE then ends the source,
    // and its destroy function deletes the copy.
    auto* held = new std::function<void()>(std::move(answer));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        held, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace

void SavedLogins::find(const std::string& origin, Found found) {
    if (!session_bus_known()) {
        answer_later([found = std::move(found)] { found(Site{}); });
        return;
    }
    GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(attributes, const_cast<char*>("origin"), const_cast<char*>(origin.c_str()));
    // A site may have several users and a mark, and without SECRET_SEARCH_ALL at most one item
    // comes back. SECRET_SEARCH_LOAD_SECRETS brings the passwords along, so on_searched can read
    // them without another call.
    secret_service_search(nullptr, schema(), attributes,
                          static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK |
                                                         SECRET_SEARCH_LOAD_SECRETS),
                          nullptr, on_searched, new FindCall{std::move(found)});
    g_hash_table_unref(attributes);
}

void SavedLogins::save(const std::string& origin, const Login& login, Done done) {
    // The limit is in bytes and includes its end: 4096 pass, 4097 are refused. An empty password
    // is refused too, as find would skip it; an empty user name is kept.
    if (!session_bus_known() || login.password.empty() || login.password.size() > kMaxValue ||
        login.user.size() > kMaxValue) {
        answer_later([done = std::move(done)] { done(false); });
        return;
    }
    const std::string label = "Tarnel浏览器: " + origin + (login.user.empty() ? "" : " (") +
                              login.user + (login.user.empty() ? "" : ")");
    secret_password_store(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                          login.password.c_str(), nullptr, on_stored, new DoneCall{std::move(done)},
                          "origin", origin.c_str(), "user", login.user.c_str(), nullptr);
}

void SavedLogins::never_for(const std::string& origin, Done done) {
    if (!session_bus_known()) {
        answer_later([done = std::move(done)] { done(false); });
        return;
    }
    const std::string label = "Tarnel浏览器: " + origin;
    // The store keeps no item without a secret; the mark's is a word of no
    // worth.
    secret_password_store(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), "never", nullptr,
                          on_stored, new DoneCall{std::move(done)}, "origin", origin.c_str(),
                          "never", "1", nullptr);
}

void SavedLogins::clear(Done done) {
    if (!session_bus_known()) {
        // With no store to clear this counts as done, unlike in save and remove, which answer
        // false.
        answer_later([done = std::move(done)] { done(true); });
        return;
    }
    secret_password_clear(schema(), nullptr, on_cleared, new DoneCall{std::move(done)}, nullptr);
}

void SavedLogins::list(Listed listed) {
    if (!session_bus_known()) {
        answer_later([listed = std::move(listed)] { listed(Listing{}); });
        return;
    }
    // The secrets stay in the store: a list for the eye needs none of them.
    GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
    secret_service_search(nullptr, schema(), attributes,
                          static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK),
                          nullptr, on_listed, new ListCall{std::move(listed)});
    g_hash_table_unref(attributes);
}

void SavedLogins::remove(const std::string& origin, const std::string& user, Done done) {
    if (!session_bus_known()) {
        answer_later([done = std::move(done)] { done(false); });
        return;
    }
    // The never mark has no user name, so it matches no user given here.
    secret_password_clear(schema(), nullptr, on_cleared, new DoneCall{std::move(done)}, "origin",
                          origin.c_str(), "user", user.c_str(), nullptr);
}

}  // namespace platform
