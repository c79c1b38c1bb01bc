// orvanta-url: one JSON request per line on standard input, one JSON answer per line on
// standard output, to see how the shell reads a URL that a user reported.
//
//   echo '{"input": "../a?b", "base": "https://app.orvanta.com/x/y"}' | build/orvanta-url

#include <iostream>
#include <string>

#include "url_json.h"

int main(int argc, char** argv) {
    if (argc > 1) {
        std::cerr << "usage: " << argv[0] << " < requests\n"
                  << "Each line: {\"input\": \"...\", \"base\": \"...\"} (base optional).\n"
                  << "Each answer: href, protocol, username, password, host, hostname, port,\n"
                  << "pathname, search, hash; or {\"failure\": true}.\n";
        return 2;
    }
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // Flushed line by line, so that another program can hold a conversation with it.
        std::cout << orvanta::tools::answer_line(line).dump(-1, ' ', false,
                                                            nlohmann::ordered_json::error_handler_t::replace)
                  << std::endl;
    }
    return 0;
}
