// The browser: only a web address goes to the desktop's opener, whole and as one argument,
// with a stand-in xdg-open on PATH that writes down what it was given.
#include "platform/desktop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace quorvane::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class Browser : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string name = (fs::temp_directory_path() / "quorvane-browser-XXXXXX");
        ASSERT_NE(::mkdtemp(name.data()), nullptr);
        dir = name;
        fs::create_directory(dir / "bin");
        // The count of its arguments, then each on a line of its own.
        const fs::path opener = dir / "bin" / "xdg-open";
        std::ofstream(opener) << "#!/bin/sh\n{ echo \"$#\"; printf '%s\\n' \"$@\"; } >> \""
                              << (dir / "opened").string() << "\"\n";
        ASSERT_EQ(::chmod(opener.c_str(), 0755), 0);
        if (const char* path = std::getenv("PATH"))
            savedPath = path;
        usePath(dir / "bin");
    }
    void TearDown() override {
        if (savedPath)
            ::setenv("PATH", savedPath->c_str(), 1);
        else
            ::unsetenv("PATH");
        fs::remove_all(dir);
    }

    static void usePath(const fs::path& path) { ::setenv("PATH", path.c_str(), 1); }

    // What the opener was given so far, once it holds `lines` lines (within the deadline).
    std::string opened(std::size_t lines) const {
        const auto deadline = Clock::now() + 10s;
        std::string text;
        do {
            std::ifstream in(dir / "opened");
            std::ostringstream all;
            all << in.rdbuf();
            text = all.str();
            if (static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) >= lines)
                break;
            std::this_thread::sleep_for(10ms);
        } while (Clock::now() < deadline);
        return text;
    }

    fs::path dir;
    std::optional<std::string> savedPath;
};

TEST_F(Browser, AWebAddressGoesToTheOpenerWhole) {
    const std::string url = "https://d.example/get?a=1&b=$(id)#x";
    EXPECT_TRUE(openInBrowser(url));
    EXPECT_EQ(opened(2), "1\n" + url + "\n");
}

TEST_F(Browser, NothingButAWebAddressIsOpened) {
    for (const char* url :
         {"file:///etc/passwd", "/usr/bin/xterm", "--help", "", "http://", "http:///etc/passwd",
          "http://d.example/a b", "http://d.example/\n--help", "ftp://d.example/x"}) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(openInBrowser(url));
    }
    // One that is opened after them: had any of the others gone to the opener, it would
    // have been written down too.
    ASSERT_TRUE(openInBrowser("http://d.example/"));
    ASSERT_EQ(opened(2), "1\nhttp://d.example/\n");
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(opened(2), "1\nhttp://d.example/\n");
}

TEST_F(Browser, NoOpenerNoBrowser) {
    fs::create_directory(dir / "empty");
    usePath(dir / "empty");
    EXPECT_FALSE(openInBrowser("https://d.example/"));
}

} // namespace
} // namespace quorvane::app
