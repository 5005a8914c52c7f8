# Vantorel: build, run and test on a Debian machine with mingw-w64 and Wine.
#   make build            both architectures, ship folders in dist/
#   make run [ARGS=...]   the program under Wine (inside Xvfb when there is no display)
#   make test             the whole test suite under Wine
.PHONY: build run test deps clean

deps:
	scripts/install-deps.sh

build: deps
	scripts/build.sh

# ARGS is a Windows command line: it reaches the program as written, backslashes
# and double quotes included.
run: build
	VANTOREL_RUN_ARGS='$(subst ','"'"',$(ARGS))' scripts/run.sh

test:
	scripts/test.sh

clean:
	rm -rf build dist
