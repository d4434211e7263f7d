/*
 * Plays the internet layer without opening connections: Open, Connect and OpenRequest hand out the
 * fixed handles 100, 200 and 300, and the script fields decide which step fails. SendRequest sets
 * the sent flag that QueryDataAvailable and ReadFile require, and closing handle 300 clears it.
 * Failures go through Failed, which leaves the code for LastError. Most calls add a line to calls,
 * but the two body-reading methods do not; ReadFile notes its requested sizes in readSizes
 * instead.
 */
#pragma once
// A scripted internet seam: records every call as a line of text and answers from the
// script fields. Handed to the component under test (TWinInetControl's net).
#include "platform/internet.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

class FakeInternet : public platform::Internet {
public:

    // --- script ---
    bool openFails = false;
    uint32_t connectError = 0;          // non-zero: Connect fails with it
    bool addHeadersFails = false;
    bool sendFails = false;
    uint32_t failureError = 12007;      // error of a failed add/send/crack/query/read
    std::string responseInfo;           // what LastResponseInfo gives after a failure
    std::vector<uint32_t> sendStatuses; // status codes reported during SendRequest
    std::optional<uint32_t> contentLength;
    std::deque<std::string> body;       // the body, as the platform hands it out per read
    bool failReadAtEnd = false;         // instead of the end of the body, a read error
    bool queryOptionFails = false;

    // --- record ---
    std::vector<std::string> calls;
    // The size asked for at each ReadFile, including reads that fail or find the end of the body.
    std::vector<uint32_t> readSizes;
    std::string sentBody;
    bool sentWithBody = false;
    // Shared by all handles: a value set on handle 100 is also what a query on handle 300 returns.
    std::map<uint32_t, uint32_t> options;

    platform::HINTERNET Open(std::string_view agent, uint32_t accessType, std::string_view proxy,
                             std::string_view bypass, uint32_t flags) override {
        calls.push_back("Open access=" + std::to_string(accessType) + " proxy=" + std::string(proxy) +
                        " bypass=" + Escape(bypass) + " flags=" + std::to_string(flags));
        // The agent is kept apart from the call line, so expected lines need not contain it.
        agentSeen = std::string(agent);
        // The comma expression records the error first and then yields 0, the null handle.
        if (openFails) return Failed(12004), 0;
        return 100;
    }
    platform::StatusCallback SetStatusCallback(platform::HINTERNET h, platform::StatusCallback cb) override {
        calls.push_back("SetStatusCallback " + std::to_string(h));
        // The previous callback is returned, so a caller can put it back afterwards.
        auto old = callback;
        callback = cb;
        return old;
    }
    bool SetOption(platform::HINTERNET h, uint32_t option, uint32_t value) override {
        calls.push_back("SetOption " + std::to_string(h) + " " + std::to_string(option) + "=" + std::to_string(value));
        // The null handle is refused with error 6 and nothing is stored, though the attempt is
        // already in calls.
        if (!h) return Failed(6);
        options[option] = value;
        return true;
    }
    bool QueryOption(platform::HINTERNET h, uint32_t option, uint32_t& value) override {
        calls.push_back("QueryOption " + std::to_string(h) + " " + std::to_string(option));
        // An option can be read only after SetOption stored it; there are no built-in defaults. On
        // failure value is left untouched.
        if (queryOptionFails || !options.count(option)) return Failed(12009);
        value = options[option];
        return true;
    }
    platform::HINTERNET Connect(platform::HINTERNET internet, std::string_view host, uint16_t port,
                                std::string_view user, std::string_view password, uint32_t service, uint32_t flags,
                                std::uintptr_t ctx) override {
        calls.push_back("Connect " + std::to_string(internet) + " " + std::string(host) + ":" + std::to_string(port) +
                        " user=" + std::string(user) + " password=" + std::string(password) +
                        " service=" + std::to_string(service) + " flags=" + std::to_string(flags));
        // Kept even when the connection then fails. SendRequest and Notify pass it back to the
        // callback; the context given to OpenRequest is ignored.
        context = ctx;
        if (connectError) return Failed(connectError), 0;
        return 200;
    }
    platform::HINTERNET OpenRequest(platform::HINTERNET connection, std::string_view verb, std::string_view object,
                                    std::string_view version, std::string_view referrer, uint32_t flags,
                                    std::uintptr_t) override {
        char hex[16];
        // Flags appear as eight upper-case hex digits, so 0x80000000 is logged as 80000000 and
        // 0x100 as 00000100. The other calls log theirs in decimal.
        std::snprintf(hex, sizeof hex, "%08X", flags);
        calls.push_back("OpenRequest " + std::to_string(connection) + " verb=" + std::string(verb) + " object=" +
                        std::string(object) + " version=" + std::string(version) + " referrer=" + std::string(referrer) +
                        " flags=" + hex);
        if (!connection) return Failed(6), 0;
        return 300;
    }
    bool AddRequestHeaders(platform::HINTERNET h, std::string_view headers, uint32_t modifiers) override {
        calls.push_back("AddRequestHeaders " + std::to_string(h) + " " + Escape(headers) + " " + std::to_string(modifiers));
        if (addHeadersFails || !h) return Failed(failureError);
        return true;
    }
    bool SendRequest(platform::HINTERNET h, std::string_view headers, std::string_view b) override {
        calls.push_back("SendRequest " + std::to_string(h) + " headers=" + Escape(headers));
        sentBody = std::string(b);
        // The statuses are reported before the outcome is decided, so a callback sees them even
        // for a send that fails. They arrive synchronously, on the caller's thread, inside this
        // call.
        for (uint32_t s : sendStatuses)
            if (callback) callback(h, context, s, nullptr, 0);
        if (sendFails || !h) return Failed(failureError);
        sent = true;
        return true;
    }
    bool QueryInfo(platform::HINTERNET h, uint32_t level, void* buffer, uint32_t& length, uint32_t& index) override {
        calls.push_back("QueryInfo " + std::to_string(h) + " " + std::to_string(level) + " len=" +
                        std::to_string(length) + " index=" + std::to_string(index));
        // Fails when no length is scripted or the buffer cannot take the four bytes copied below.
        // The number is written in binary, not as text, and length and index stay as the caller
        // set them.
        if (!contentLength || length < 4) return Failed(12150);
        std::memcpy(buffer, &*contentLength, 4);
        return true;
    }
    bool QueryDataAvailable(platform::HINTERNET h, uint32_t& available) override {
        if (!sent) return Failed(12019);
        if (body.empty()) {
            if (failReadAtEnd) return Failed(failureError);
            available = 0;
            return true;
        }
        // Reports the front piece alone, not the whole remaining body: with pieces of 6 and 2
        // bytes it says 6, and 2 once the first is used up.
        available = uint32_t(body.front().size());
        return true;
    }
    bool ReadFile(platform::HINTERNET h, char* buffer, uint32_t toRead, uint32_t& read) override {
        readSizes.push_back(toRead);
        // Cleared before the checks, so a failed read also reports zero bytes.
        read = 0;
        if (!sent) return Failed(12019);
        if (body.empty()) return failReadAtEnd ? Failed(failureError) : true;
        std::string& front = body.front();
        // One read never crosses a piece boundary. With pieces "abcdef" and "gh" and toRead 4,
        // successive reads give "abcd", "ef", "gh" and then zero bytes with success, which marks
        // the end. An empty piece in the script would look like that end too.
        read = uint32_t(std::min<size_t>(toRead, front.size()));
        std::memcpy(buffer, front.data(), read);
        front.erase(0, read);
        if (front.empty()) body.pop_front();
        return true;
    }
    bool CrackUrl(std::string_view url, platform::UrlComponents& parts) override {
        calls.push_back("CrackUrl " + std::string(url));
        // Uses the real parser, so tests get genuine URL splitting. A URL it rejects fails with
        // 12005, whatever failureError holds.
        return platform::LibcurlInternet().CrackUrl(url, parts) || Failed(12005);
    }
    // Empty until the first failure; after that responseInfo is given even if later calls succeed,
    // because lastFailed is not reset.
    std::string LastResponseInfo() override { return lastFailed ? responseInfo : std::string(); }
    uint32_t LastError() override { return lastError; }
    bool CloseHandle(platform::HINTERNET h) override {
        calls.push_back("CloseHandle " + std::to_string(h));
        // Ends the request: reads fail with 12019 until another SendRequest succeeds. What is left
        // of body stays for that next request.
        if (h == 300) sent = false;
        return true;
    }

    // Fires a status notification the way the platform would.
    void Notify(uint32_t status) {
        // Uses the request handle 300 and the context from Connect; does nothing when no callback
        // is set.
        if (callback) callback(300, context, status, nullptr, 0);
    }

    std::string agentSeen;
    platform::StatusCallback callback = nullptr;
    std::uintptr_t context = 0;

private:
    // Returns false so that a failing method can record its error and return in one statement.
    bool Failed(uint32_t code) {
        lastError = code;
        lastFailed = true;
        return false;
    }
    // Makes line breaks visible, so a header block stays on one line of calls: "A: b" followed by
    // CR LF becomes "A: b\r\n" with literal backslashes.
    static std::string Escape(std::string_view s) {
        std::string out;
        for (char c : s) {
            if (c == '\r') out += "\\r";
            else if (c == '\n') out += "\\n";
            else out += c;
        }
        return out;
    }
    uint32_t lastError = 0;
    bool lastFailed = false;
    bool sent = false;
};
