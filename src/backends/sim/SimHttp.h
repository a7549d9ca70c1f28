#pragma once

#include "platform/Http.h"

#include <map>
#include <string>
#include <vector>

namespace nokto {

class SimRunLoop;

// The network of the simulated desktop: canned answers by URL, given after a delay in virtual time. A URL
// without an answer fails to connect; an answer slower than the request's time-out fails with a time-out.
class SimHttp final : public Http {
public:
    struct Answer {
        int status = 200;
        std::string body;
        Seconds after = 0.2;
        // A redirect to this URL, followed when the request allows it; else the answer is a 302.
        std::string redirectTo;
    };

    explicit SimHttp(SimRunLoop& loop) : m_loop(loop) {}

    // Every later request for `url` gets this answer.
    void answer(const std::string& url, Answer answer) { m_answers[url] = std::move(answer); }
    void forget(const std::string& url) { m_answers.erase(url); }
    const std::vector<HttpRequest>& requests() const { return m_requests; }

    void get(HttpRequest request, std::function<void(HttpResult)> done) override;

private:
    HttpResult resultFor(const HttpRequest& request, const Answer* answer) const;
    const Answer* follow(const HttpRequest& request, int& redirectStatus) const;

    SimRunLoop& m_loop;
    std::map<std::string, Answer> m_answers;
    std::vector<HttpRequest> m_requests;
};

} // namespace nokto
