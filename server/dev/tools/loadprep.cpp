// quillory-loadprep: prepares a load run against a development stack. It signs in through the
// development identity provider, makes and pays one order, saves one document, and writes one wrk
// script per endpoint (signed headers and the session token inside, valid for the signature window);
// the save script sends a new value each time.
//
//   quillory-loadprep --server URL --dev URL --app-id ID --secret-file FILE --client-id ID --out DIR
#include <sys/stat.h>

#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "Clock.h"
#include "Crypto.h"
#include "HttpClient.h"

using nlohmann::json;

namespace {

// Filled once at the start of main, which checks the required names before a helper looks one up.
std::map<std::string, std::string> flags;

// The parse runs with exceptions off, so a body that is not JSON gives a discarded value and fails
// the same way as a status other than 200: with a throw that ends in main's catch and exit code 1.
json call(const std::string& method, const std::string& url,
          const std::map<std::string, std::string>& headers, const std::string& body) {
    const auto response = server::httpRequest(method, url, headers, body, std::chrono::seconds(10));
    const json parsed = json::parse(response.body, nullptr, false);
    if (response.status != 200 || parsed.is_discarded()) {
        throw std::runtime_error(method + " " + url + " answered " + std::to_string(response.status));
    }
    return parsed;
}

// The signature is the MD5 of app id, timestamp and secret joined without separators. The hash and
// X-Timestamp must use the same timestamp string. Path and body are not part of it, so one set of
// headers can serve several scripts.
std::map<std::string, std::string> signedHeaders(const std::string& secret, const std::string& session) {
    const std::string appId = flags["--app-id"];
    const std::string timestamp = std::to_string(server::SystemClock().now());
    std::map<std::string, std::string> headers = {{"X-App-Id", appId},
                                                  {"X-Timestamp", timestamp},
                                                  {"X-Sign", server::md5Hex(appId + timestamp + secret)},
                                                  {"Content-Type", "application/json"}};
    if (!session.empty()) {
        headers["Authorization"] = "Bearer " + session;
    }
    return headers;
}

// Unwraps the game server's envelope and returns its "data". Only code 0 is success; a missing
// code reads as -1 and throws. An empty session leaves out the Authorization header, as the
// sign-in needs.
json api(const std::string& method, const std::string& path, const json& body, const std::string& secret,
         const std::string& session) {
    // A null body is sent as no bytes at all, not as the JSON text "null".
    const json envelope = call(method, flags["--server"] + path, signedHeaders(secret, session),
                               body.is_null() ? "" : body.dump());
    if (envelope.value("code", -1) != 0) {
        throw std::runtime_error(path + ": " + envelope.value("message", ""));
    }
    return envelope["data"];
}

// Makes a Lua string literal by escaping quotes and backslashes, so {"a":1} becomes "{\"a\":1}".
// The text must not hold a raw newline, which such a literal cannot span; dump() without an indent
// writes none.
std::string luaQuote(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out.push_back('\\');
        }
        out.push_back(c);
    }
    return out + "\"";
}

// `fresh`: every request's body differs, "__N__" in it replaced by the connection's own counter and
// "__K__" by one of 512 keys per wrk thread, so no save is skipped as unchanged and concurrent saves
// touch many rows, as many players' saves do.
void writeScript(const std::string& name, const std::string& method, const std::string& path,
                 const std::map<std::string, std::string>& headers, const std::string& body,
                 bool fresh = false) {
    const std::string file = flags["--out"] + "/" + name + ".lua";
    std::ofstream out(file);
    out << "wrk.method = " << luaQuote(method) << "\n";
    out << "wrk.path = " << luaQuote(path) << "\n";
    for (const auto& [key, value] : headers) {
        out << "wrk.headers[" << luaQuote(key) << "] = " << luaQuote(value) << "\n";
    }
    if (fresh) {
        out << "local template = " << luaQuote(body) << "\n"
            << "local id = tostring({}):sub(8)\n"
            << "local n = 0\n"
            << "request = function()\n"
            << "  n = n + 1\n"
            << "  local key = \"s\" .. id .. \"-\" .. (n % 512)\n"
            << "  local text = template:gsub(\"__N__\", id .. \"-\" .. n):gsub(\"__K__\", key)\n"
            << "  return wrk.format(nil, nil, nil, text)\n"
            << "end\n";
    } else if (!body.empty()) {
        out << "wrk.body = " << luaQuote(body) << "\n";
    }
    out.close();
    ::chmod(file.c_str(), 0600);  // holds a session token
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; i += 2) {
        flags[argv[i]] = argv[i + 1];
    }
    for (const char* required : {"--server", "--dev", "--app-id", "--secret-file", "--client-id", "--out"}) {
        if (!flags.count(required)) {
            std::cerr << "usage: quillory-loadprep --server URL --dev URL --app-id ID --secret-file FILE "
                         "--client-id ID"
                         " --out DIR\n";
            return 2;
        }
    }
    try {
        std::ifstream secretIn(flags["--secret-file"]);
        std::string secret;
        std::getline(secretIn, secret);
        const std::string nonce = server::randomToken(24);
        const json idToken = call(
            "POST", flags["--dev"] + "/idp/token", {},
            json{{"account", "dev-carol"}, {"nonce", nonce}, {"client_id", flags["--client-id"]}}.dump());
        const json auth = api("POST", "/api/v1/auth/google",
                              {{"id_token", idToken["id_token"]},
                               {"nonce", nonce},
                               {"display_name", "Load"},
                               {"accepted_terms", true}},
                              secret, "");
        const std::string session = auth["token"];
        const std::string orderNo = api("POST", "/api/v1/recharge/create",
                                        {{"product_id", "com.tessivane.gp99"}}, secret, session)["order_no"];
        const json purchase = call(
            "POST", flags["--dev"] + "/store/purchases", {},
            json{{"product_id", "com.tessivane.gp99"}, {"account", orderNo}, {"outcome", "approve"}}.dump());
        const json submitBody = {{"order_no", orderNo},
                                 {"product_id", "com.tessivane.gp99"},
                                 {"purchase_token", purchase["purchase"]["purchase_token"]},
                                 {"order_id", purchase["purchase"]["order_id"]}};
        if (api("POST", "/api/v1/recharge/submit", submitBody, secret, session)["status"] != "paid") {
            throw std::runtime_error("the prepared purchase was not paid");
        }
        json progress = {{"coins", 1234}, {"levels", json::array()}};
        for (int i = 0; i < 100; ++i) {
            progress["levels"].push_back({{"level", i + 1}, {"stars", i % 3 + 1}});
        }
        const json saveBody = {{"key", "player_data"}, {"value", progress.dump()}};
        api("POST", "/api/v1/gamedata/save", saveBody, secret, session);

        const auto headers = signedHeaders(secret, session);
        writeScript("bare", "GET", "/bench/bare", {}, "");
        writeScript("healthz", "GET", "/healthz", {}, "");
        json freshProgress = progress;
        freshProgress["n"] = "__N__";
        writeScript("save-fresh", "POST", "/api/v1/gamedata/save", headers,
                    json{{"key", "__K__"}, {"value", freshProgress.dump()}}.dump(), true);
        writeScript("query", "GET", "/api/v1/recharge/query?order_no=" + server::urlEscape(orderNo), headers,
                    "");
        writeScript("load", "GET", "/api/v1/gamedata/load?key=player_data", headers, "");
        writeScript("submit", "POST", "/api/v1/recharge/submit", headers, submitBody.dump());
        writeScript("save", "POST", "/api/v1/gamedata/save", headers, saveBody.dump());
    } catch (const std::exception& e) {
        std::cerr << "quillory-loadprep: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
