# Two commands for a newcomer: `make play` and `make test`. Both install whatever
# Debian packages are missing first (apt-get, through sudo when not root).

PACKAGES := cmake g++ make pkg-config python3 clang libclang-rt-14-dev \
            libgtest-dev libgmock-dev libbenchmark-dev \
            libsdl2-dev libsdl2-mixer-dev libsdl2-ttf-dev libsdl2-image-dev \
            libcurl4-openssl-dev libtomlplusplus-dev fonts-dejavu-core \
            xvfb xdotool x11-utils imagemagick openbox appstream

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
TEST_DIR := build/test
PLAY_DIR := build/release

.PHONY: deps test build play bench install format clean

deps:
	@missing=""; \
	for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  SUDO=""; [ "$$(id -u)" = 0 ] || SUDO=sudo; \
	  $$SUDO apt-get update && \
	  $$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing; \
	fi

# Every test, built under AddressSanitizer and UndefinedBehaviorSanitizer.
test: deps
	cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=Debug -DQUORVANE_SANITIZE=ON
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && ctest --output-on-failure --timeout 600 -j $(JOBS)

build: deps
	cmake -S . -B $(PLAY_DIR) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(PLAY_DIR) -j $(JOBS)

play: build
	$(PLAY_DIR)/quorvane

bench: build
	@for b in $(PLAY_DIR)/bench/*/quorvane-bench-*; do \
	  if [ -x "$$b" ]; then echo "== $$b"; "$$b" || exit 1; fi; \
	done

# The game, its desktop entry and its icon, under /usr/local (or PREFIX=...).
install: build
	cmake --install $(PLAY_DIR) $(if $(PREFIX),--prefix "$(PREFIX)")

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build
