#!/usr/bin/env bash
# Fails when a file includes from a folder it must not use: dependencies run
# one way, from util through the platform's rooms and the engine up to the
# user interface. Each rule: FOLDERS (under src/), then the includes refused.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../src"
ui='(app|face|skin|lists|dialogs|art|skin_selector)/'
rules=(
  "util|(platform|engine|sources|$ui)"
  "platform|(engine|sources)/|$ui"
  "platform/system|platform/(audio|graphics|display|chrome|screen|widgets|bus)/"
  "platform/audio|platform/(graphics|display|chrome|screen|widgets|bus)/"
  "platform/graphics|platform/(audio|display|chrome|screen|widgets|bus)/"
  "platform/display|platform/(audio|chrome|screen|widgets|bus)/"
  # The bars' and menus' look, under the window system that keeps them.
  "platform/chrome|platform/(audio|screen|widgets|bus)/"
  "platform/screen|platform/(audio|widgets|bus)/"
  "platform/widgets|platform/(audio|display|bus)/"
  "platform/bus|platform/(audio|graphics|display|chrome|screen|widgets)/"
  "engine sources|$ui|platform/(graphics|display|chrome|screen|widgets|bus)/"
  "engine|sources/"
  # The user interface reaches the engine through the Player alone; only the
  # entry point chooses the sources.
  "app face skin lists dialogs art skin_selector|engine/(?!player\.h|player_types\.h)|sources/"
  # The SDL screen and the bars' look are the window system's own.
  "app face skin lists dialogs art skin_selector|platform/(display|chrome)/"
  # The skin file and model under every window; the face, the list windows,
  # the dialogs and album art beside each other over it; the skin selector
  # over the list windows; the main window (app) over them all.
  "skin|(app|face|lists|dialogs|art|skin_selector)/"
  "face|(app|lists|dialogs|art|skin_selector)/"
  "lists|(app|face|dialogs|art|skin_selector)/"
  "dialogs|(app|face|lists|art|skin_selector)/"
  "art|(app|face|lists|dialogs|skin_selector)/"
  "skin_selector|(app|face|dialogs|art)/"
)
bad=0
for rule in "${rules[@]}"; do
  folders=${rule%%|*} refused=${rule#*|}
  for folder in $folders; do
    [ -d "$folder" ] || continue
    hits=$(grep -rnP "^\s*#\s*include \"($refused)" "$folder" | grep -v '^app/main\.cpp:.*"sources/' || true)
    [ -z "$hits" ] || { echo "$hits" | sed "s|^|src/|; s|\$|   <- $folder must not include this|"; bad=1; }
  done
done
exit $bad
