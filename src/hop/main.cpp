// `nokto-transfer`: one hop of the program's network transfers (TransferHop), in a process that loads the
// network library and little else. The program starts it from beside itself for each hop; it is not meant to
// be run by hand.
#include "backends/linux/TransferHop.h"

#include <cstdio>
#include <string_view>

int main(int argc, char** argv) {
    if (argc != 2 || std::string_view(argv[1]) != nokto::transferHopFlag) {
        std::fprintf(stderr, "nokto-transfer: Nokto starts this for each transfer (%s); it is not run by hand\n",
                     nokto::transferHopFlag);
        return 2;
    }
    return nokto::serveTransferHop();
}
