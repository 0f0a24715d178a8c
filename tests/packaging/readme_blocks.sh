# Sourced by the tests that run the README's recipes as they stand.
# readme_block README PHRASE: the first code block (its lines indented by four
# spaces) after the first line of README that holds PHRASE, without the indent.
readme_block() {
  awk -v phrase="$2" '
    started && /^    / { print substr($0, 5); inside = 1; next }
    inside { exit }
    !started && index($0, phrase) { started = 1 }
  ' "$1"
}
