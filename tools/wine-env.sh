# Usage: source tools/wine-env.sh (with WINEPREFIX set)
# The environment every Wine run of the project uses: a 64-bit prefix (it runs
# 32-bit programs too), no debug channels, no .NET or HTML engine to install,
# and Wine's debugger off. With the debugger on, a program that crashes on a
# display waits forever on winedbg's window; with winedbg disabled it ends at
# once with its exception code (Wine still prints "starting debugger...").
export WINEARCH=win64
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=;winedbg.exe=d}"
