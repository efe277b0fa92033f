# Two commands for a newcomer: `make play` and `make test`. Both install whatever
# Debian packages are missing first (apt-get, through sudo when not root): `make play` only
# the game's, `make test` the game's and the tests'.

# What the game needs to be built and to run: the compiler and CMake; SDL2 (the window,
# its message boxes, BMP decoding), SDL2_mixer (the sounds) and SDL2_image (the PNG writer
# of the desktop icon, made at build time); libcurl (the update check) and ICU (the update
# link's character check); Xlib (the window's X error handler); xdg-open, which hands the
# download page to the browser; ENet (online play: one UDP connection between the two
# machines, net/online_play.cpp) and pkg-config, through which CMake finds it; toml++ (the
# settings file); miniupnpc and libnatpmp (the home router asked to forward the host's port by
# UPnP-IGD or NAT-PMP, net/port_mapping.h).
GAME_PACKAGES := cmake g++ make \
                 libsdl2-dev libsdl2-mixer-dev libsdl2-image-dev libcurl4-openssl-dev \
                 libicu-dev libx11-dev xdg-utils libenet-dev pkg-config \
                 libtomlplusplus-dev libminiupnpc-dev libnatpmp-dev

# What the tests, the benchmarks and the developers' tools add:
#   libgtest-dev                    GoogleTest, the unit tests
#   libbenchmark-dev                Google Benchmark, the benchmarks (also built by `make test`)
#   clang libclang-rt-dev           libFuzzer (with its runtime), the fuzzers
#   libsdl2-ttf-dev fonts-dejavu-core   tools/make_pictures' lettering
#   python3                         the end-to-end scripts
#   xvfb xfonts-base                the virtual X display, and the core fonts its server needs
#                                   to draw SDL's message boxes (without them no box shows)
#   xdotool x11-utils imagemagick   keys, window lists (xwininfo) and screen grabs (import)
#   openbox                         a window manager under Xvfb, for maximising and fullscreen
#   appstream                       appstreamcli, which checks the AppStream description
#   iproute2 iptables miniupnpd-iptables   home networks in network namespaces (as root): the
#                                   routers' NAT, and a router's UPnP/NAT-PMP daemon (its
#                                   iptables backend; not the `miniupnpd` package, whose service
#                                   would start on the machine's own network)
#   miniupnpc natpmpc               upnpc and natpmpc, to look at the router from inside
BENCH_PACKAGES := libbenchmark-dev
TEST_PACKAGES := libgtest-dev $(BENCH_PACKAGES) clang libclang-rt-dev \
                 libsdl2-ttf-dev fonts-dejavu-core \
                 python3 xvfb xfonts-base xdotool x11-utils imagemagick openbox appstream \
                 iproute2 iptables miniupnpd-iptables miniupnpc natpmpc

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
TEST_DIR := build/test
PLAY_DIR := build/release
BENCH_DIR := build/bench

# The game alone: no tests, no benchmarks, no tools. (A plain CMake configure leaves the tests
# and benchmarks out too, and builds the tools whose packages are there.)
GAME_ONLY := -DQUORVANE_TESTS=OFF -DQUORVANE_BENCH=OFF -DQUORVANE_TOOLS=OFF
# Everything, for `make test`: the tests (with the fuzzers, built by clang), the benchmarks and
# the tools.
EVERYTHING := -DQUORVANE_TESTS=ON -DQUORVANE_BENCH=ON -DQUORVANE_TOOLS=ON

.PHONY: deps deps-game deps-bench test build play bench install format clean

# A plain `make` builds the game alone, like `make play` without the start.
.DEFAULT_GOAL := build

# Installs the packages named in $(1) that are not installed yet.
define install_missing
	@missing=""; \
	for p in $(1); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  SUDO=""; [ "$$(id -u)" = 0 ] || SUDO=sudo; \
	  $$SUDO apt-get update && \
	  $$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing; \
	fi
endef

# Everything: the game's packages and those of the tests, benchmarks and tools.
deps:
	$(call install_missing,$(GAME_PACKAGES) $(TEST_PACKAGES))

deps-game:
	$(call install_missing,$(GAME_PACKAGES))

deps-bench:
	$(call install_missing,$(GAME_PACKAGES) $(BENCH_PACKAGES))

# Every test, built under AddressSanitizer and UndefinedBehaviorSanitizer.
test: deps
	cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=Debug -DQUORVANE_SANITIZE=ON $(EVERYTHING)
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && ctest --output-on-failure --timeout 600 -j $(JOBS)

# The game alone, optimised.
build: deps-game
	cmake -S . -B $(PLAY_DIR) -DCMAKE_BUILD_TYPE=Release $(GAME_ONLY)
	cmake --build $(PLAY_DIR) -j $(JOBS)

play: build
	$(PLAY_DIR)/quorvane

# Every benchmark, on an optimised build of their own.
bench: deps-bench
	cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release $(GAME_ONLY) -DQUORVANE_BENCH=ON
	cmake --build $(BENCH_DIR) -j $(JOBS)
	@for b in $(BENCH_DIR)/bench/*/quorvane-bench-*; do \
	  if [ -x "$$b" ]; then echo "== $$b"; "$$b" || exit 1; fi; \
	done

# The game, its desktop entry and its icon, under /usr/local (or PREFIX=...).
install: build
	cmake --install $(PLAY_DIR) $(if $(PREFIX),--prefix "$(PREFIX)")

format:
	$(call install_missing,clang-format)
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build
