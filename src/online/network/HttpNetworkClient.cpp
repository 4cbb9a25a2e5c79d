/*
 * Sends HTTP requests through one libcurl multi handle without blocking the frame. Send makes a
 * routine that builds a Transfer, attaches it to the shared Multi and pumps once a frame until the
 * transfer is marked done, then hands a NetworkResponse to the callback. A pump from one routine
 * moves the transfers of all of them, and finished ones are found again through the pointer stored
 * in their easy handle. Routines and transfers share ownership of the Multi, so it outlives the
 * client while they need it. Refusals and network failures both arrive as an ErrorMessage.
 */
#include "online/network/HttpNetworkClient.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>

#include "engine/core/Log.h"

namespace online {
namespace {

// Runs curl's process-wide setup once, even with several threads; both the Multi constructor and
// CheckUrl call it, as either may be the first use of curl.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string Lower(std::string_view s) {
    std::string out(s);
    // The lambda takes unsigned char because tolower is undefined for negative char values.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

bool IsLoopbackHost(std::string_view host) {
    const std::string h = Lower(host);
    if (h == "localhost" || h == "[::1]" || h == "::1")
        return true;
    in_addr v4{};
    if (inet_pton(AF_INET, h.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    return false;
}

// The HTTP token rule for methods and header names: blanks, colons and line breaks are refused, so
// neither can spill into another part of the request.
bool IsToken(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) {
        return std::isalnum(c) ||
               std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
    });
}

// A line break would begin a new header, and a zero byte would end the C string given to curl
// early.
bool IsHeaderValue(std::string_view s) {
    return std::none_of(s.begin(), s.end(), [](unsigned char c) { return c == '\r' || c == '\n' || c == 0; });
}

}  // namespace

struct HttpNetworkClient::Multi {
    CURLM* handle = nullptr;
    // Transfers attached to the handle: raised by Transfer::Start, lowered by its destructor, so a
    // finished transfer counts until it is destroyed.
    std::size_t running = 0;
    Multi() {
        GlobalInit();
        handle = curl_multi_init();
    }
    ~Multi() { curl_multi_cleanup(handle); }
    void Pump();
};

namespace {

// One request and the memory curl points into while it runs: the body, the header list, the error
// buffer and the object itself. It must therefore stay at one address, which is why copying is
// deleted and CRSend keeps it on the heap.
struct Transfer {
    std::shared_ptr<HttpNetworkClient::Multi> multi;
    std::size_t maxBody = 0;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string requestBody;
    std::string received;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    bool added = false;
    bool done = false;
    bool tooLarge = false;
    CURLcode result = CURLE_OK;

    explicit Transfer(std::shared_ptr<HttpNetworkClient::Multi> m, std::size_t limit)
        : multi(std::move(m)), maxBody(limit) {}
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    // The easy handle leaves the multi handle before it is cleaned up, and the header list it
    // refers to is freed last. The multi member is released after this body, so the handle is
    // still valid here. Also covers a Start that gave up halfway.
    ~Transfer() {
        if (added) {
            curl_multi_remove_handle(multi->handle, easy);
            --multi->running;
        }
        if (easy)
            curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }

    static size_t OnData(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Transfer*>(user);
        const size_t n = size * count;
        // The limit holds for the bytes received so far plus this chunk: with a limit of 1000 and
        // 900 stored, a chunk of 200 is refused whole, while one of 100 still fits.
        if (self->received.size() + n > self->maxBody) {
            self->tooLarge = true;
            return 0;  // aborts the transfer with a write error
        }
        self->received.append(data, n);
        return n;
    }

    // "" when the transfer is running; otherwise why it could not start.
    std::string Start(const NetworkRequest& request, const HttpNetworkClient::Options& options) {
        if (std::string refused = HttpNetworkClient::CheckUrl(request.Url); !refused.empty())
            return refused;
        if (!IsToken(request.Method))
            return "Invalid request method.";
        bool hasContentType = false;
        for (const auto& [name, value] : request.Headers) {
            if (!IsToken(name) || !IsHeaderValue(value))
                return "Invalid request header.";
            if (Lower(name) == "content-type")
                hasContentType = true;
            // curl drops a header written "Name:" and sends an empty one written "Name;".
            const std::string line = value.empty() ? name + ";" : name + ": " + value;
            // curl copies the line, so the local string may go.
            headers = curl_slist_append(headers, line.c_str());
        }
        // No content type of the transport's own, and no waiting for "100 Continue".
        if (!hasContentType)
            headers = curl_slist_append(headers, "Content-Type:");
        headers = curl_slist_append(headers, "Expect:");

        easy = curl_easy_init();
        if (!easy)
            return "Network transport is unavailable.";
        // Multi::Pump reads this pointer back to find the Transfer that finished.
        curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
        curl_easy_setopt(easy, CURLOPT_URL, request.Url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        // A redirect comes back as its own 3xx response instead of being followed, since CheckUrl
        // has judged only the first URL.
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        // Keeps curl from using signals for timeouts, which do not mix with threads.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        // Loopback requests go direct even when the environment names a proxy.
        curl_easy_setopt(easy, CURLOPT_NOPROXY, "localhost,127.0.0.0/8,::1");
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        // 2 demands that the certificate matches the host name; the setting above demands a
        // trusted issuer.
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
        if (!options.caInfoPath.empty())
            curl_easy_setopt(easy, CURLOPT_CAINFO, options.caInfoPath.c_str());
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::OnData);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
        // Refuses a body whose announced length is too large before it is read; OnData catches
        // those that announce none.
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBody));
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, options.connectTimeoutSeconds);
        // Together with the next option: under 1 byte per second for stallTimeoutSeconds ends the
        // transfer.
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, options.stallTimeoutSeconds);
        // Zero or less sets no limit on the total time; the connect and stall limits still hold.
        if (request.TimeoutSeconds > 0)
            curl_easy_setopt(easy, CURLOPT_TIMEOUT, static_cast<long>(request.TimeoutSeconds));

        // curl does not copy POSTFIELDS, so the body is kept in this object.
        requestBody = request.Body;
        if (request.Method == "GET" && requestBody.empty()) {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        } else {
            if (request.Method == "POST") {
                curl_easy_setopt(easy, CURLOPT_POST, 1L);
            } else {
                // Replaces just the method word, so a GET with a body also comes this way.
                curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.Method.c_str());
            }
            // An empty POST still sets its fields; without them curl would try to read a body from
            // its read callback. The explicit size lets a body hold zero bytes.
            if (!requestBody.empty() || request.Method == "POST") {
                curl_easy_setopt(easy, CURLOPT_POSTFIELDS, requestBody.data());
                curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                                 static_cast<curl_off_t>(requestBody.size()));
            }
        }
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);

        if (curl_multi_add_handle(multi->handle, easy) != CURLM_OK)
            return "Network transport is unavailable.";
        // Set only after the handle was attached, as the destructor detaches and counts down by
        // this flag.
        added = true;
        ++multi->running;
        return {};
    }

    // Needs the easy handle, so it is called before the transfer is destroyed. The size limit is
    // tested first, because an abort from OnData would otherwise show as a write error; the body
    // is then left empty.
    NetworkResponse Response() const {
        NetworkResponse response;
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        response.StatusCode = status;
        if (tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
            response.ErrorMessage =
                "Response body exceeds the limit of " + std::to_string(maxBody) + " bytes.";
            return response;
        }
        // Kept for failures too, so the caller can read what a 4xx or 5xx answer says.
        response.Body = received;
        if (result != CURLE_OK) {
            response.ErrorMessage = errorBuffer[0] ? std::string(errorBuffer) : curl_easy_strerror(result);
        } else if (status <= 0) {
            response.ErrorMessage = "No HTTP status received.";
        } else if (status >= 400) {
            response.ErrorMessage = "HTTP error " + std::to_string(status);
        } else {
            response.Success = true;
        }
        return response;
    }
};

// Parameters are taken by value because they must live in the routine's frame across the waits. A
// refused request reaches the callback without waiting for a frame.
engine::Routine CRSend(std::shared_ptr<HttpNetworkClient::Multi> multi, HttpNetworkClient::Options options,
                       NetworkRequest request, NetworkCallback callback) {
    NetworkResponse response;
    {
        // Owned by this routine's frame: a routine ended by its host releases the transfer with it.
        auto transfer = std::make_unique<Transfer>(multi, options.maxBodyBytes);
        if (std::string refused = transfer->Start(request, options); !refused.empty()) {
            response.ErrorMessage = std::move(refused);
        } else {
            // The first pump starts the work in this frame instead of the next.
            multi->Pump();
            while (!transfer->done) {
                co_await engine::NextFrame{};
                multi->Pump();
            }
            response = transfer->Response();
        }
    }
    // The transfer has been destroyed by now, so it no longer counts as running when the callback
    // looks.
    if (callback)
        callback(response);
}

}  // namespace

void HttpNetworkClient::Multi::Pump() {
    int stillRunning = 0;
    // Does what can be done now for every attached transfer and returns without waiting for the
    // network.
    curl_multi_perform(handle, &stillRunning);
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(handle, &queued)) {
        if (msg->msg != CURLMSG_DONE)
            continue;
        Transfer* transfer = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &transfer);
        if (transfer) {
            // curl hands out each message once, so the result is stored in the Transfer, whose own
            // routine may be a different one from the caller.
            transfer->done = true;
            transfer->result = msg->data.result;
        }
    }
}

HttpNetworkClient::HttpNetworkClient() : HttpNetworkClient(Options{}) {}

HttpNetworkClient::HttpNetworkClient(Options options)
    : multi_(std::make_shared<Multi>()), options_(std::move(options)) {}

HttpNetworkClient::~HttpNetworkClient() = default;

// The routine gets its own copy of the options and a share of the Multi, so it does not refer back
// to the client.
engine::Routine HttpNetworkClient::Send(NetworkRequest request, NetworkCallback callback) {
    return CRSend(multi_, options_, std::move(request), std::move(callback));
}

void HttpNetworkClient::Pump() {
    multi_->Pump();
}

// Waits for socket activity or the timeout but handles no transfer, so a Pump has to follow. A
// negative timeout, which curl rejects, counts as 0.
void HttpNetworkClient::WaitForActivity(int timeoutMs) {
    curl_multi_poll(multi_->handle, nullptr, 0, std::max(0, timeoutMs), nullptr);
}

std::size_t HttpNetworkClient::RunningTransfers() const {
    return multi_->running;
}

std::string HttpNetworkClient::CheckUrl(std::string_view url) {
    GlobalInit();
    CURLU* parsed = curl_url();
    const std::string text(url);
    std::string refusal;
    char* scheme = nullptr;
    char* host = nullptr;
    if (curl_url_set(parsed, CURLUPART_URL, text.c_str(), 0) != CURLUE_OK ||
        curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK ||
        curl_url_get(parsed, CURLUPART_HOST, &host, 0) != CURLUE_OK) {
        refusal = "Invalid request URL.";
    } else if (const std::string s = Lower(scheme); s == "https") {
    } else if (s == "http") {
        if (!IsLoopbackHost(host))
            refusal = "Plain http is only allowed for loopback addresses; use https.";
    } else {
        refusal = "Unsupported URL scheme; use https.";
    }
    // Reached on every path; parts that were not read are still null, which curl_free accepts.
    curl_free(scheme);
    curl_free(host);
    curl_url_cleanup(parsed);
    return refusal;
}

}  // namespace online
