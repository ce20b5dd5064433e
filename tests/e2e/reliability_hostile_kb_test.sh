#!/usr/bin/env bash
# A knowledge base of hostile bytes: every byte from 128 to 255, control
# bytes, a zero byte, lines far longer than a read, counts far outside the
# 16-bit range and one that announces more lines than the file holds. The
# run loads it without a crash, shows each byte as its glyph, answers from
# it, and logs every reply byte for byte, control bytes but the line ends
# in caret notation and the pairs a UTF-8 terminal reads as C1 controls as
# cat -v shows them; `mirdlek-kb trace --log` writes the same entries.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/fixtures/conversation.sh"

e2e_setup reliability_hostile_kb
groups=()
{
  printf '; the greeting is every byte from 128 up, in words of sixteen\n1\n'
  for high in 8 9 a b c d e f; do
    for low in 0 1 2 3 4 5 6 7 8 9 a b c d e f; do printf "\\x$high$low"; done
    printf ' '
  done
  printf '\n'
  # 4294967299 is 3 modulo 65536: a line of 1500 characters is read in two
  # pieces, and the zero byte ends the third line's text.
  printf 'NOMATCH\n4294967299 no-match lines follow\n'
  for _ in $(seq 300); do printf 'word '; done
  printf '\nZero\0 and what the zero byte hides\n'
  # -1 responses: the topic is never chosen, and its count line is the
  # next record's context line.
  printf '\nALIAS\n*ALIAS* \033[31m\n99999999999999999999\n'
  printf '\nHELLO\n1\nHi\001\002\003\177\033[2J there.\n'
  printf '\nCSI\n1\nBox\302\2332J\302\2350;x\302\234 \302\302\233 end.\n'
  printf '\nHUGE\n32767\nthe file ends long before these lines\n'
} >mirdlek.dat

e2e_start
conv_wait_prompt
for glyphs in ÇüéâäàåçêëèïîìÄÅ ÉæÆôöòûùÿÖÜ¢£¥₧ƒ áíóúñÑªº¿⌐¬½¼¡«» ░▒▓│┤╡╢╖╕╣║╗╝╜╛┐ \
  └┴┬├─┼╞╟╚╔╩╦╠═╬╧ ╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀ αßΓπΣσµτΦΘΩδ∞φε∩ ≡±≥≤⌠⌡÷≈°∙·√ⁿ²■; do
  e2e_expect_screen_contains "$glyphs"
done
# The first read ends inside a word: the second piece begins with its rest.
conv_ask "anything at all"
conv_wait_prompt 30
e2e_expect_screen_contains "EXPERT> word word word"
conv_ask "and more"
conv_wait_prompt 30
e2e_expect_screen_contains "EXPERT> d word word"
conv_answer "and the rest" "Zero"
conv_answer "hello" "Hi☺☻♥⌂←[2J there."
conv_answer "csi" "Box┬¢2J┬¥0;x┬£ ┬┬¢ end."
conv_last_question "huge"
e2e_expect_stty_restored

# The log holds the bytes themselves, the replies cut to what fits a reply;
# a control byte is shown as cat -v shows it, so the log is safe to cat.
crlf=$'\r\n'
stars=**********************************
long_line=$(for _ in $(seq 300); do printf 'word '; done)
entry() { printf '%s\r\n\r\n' "$1"; }
{
  printf '%s\r\n' "$stars" "DATE: 07/03/2024" "TIME: 09:05" Mirdlek "$stars" ""
  entry "EXPERT> $(sed -n 3p mirdlek.dat)"
  entry "Question> anything at all "
  entry "EXPERT> ${long_line:0:499}"
  entry "Question> and more "
  entry "EXPERT> ${long_line:998:499}"
  entry "Question> and the rest "
  entry "EXPERT> Zero"
  entry "Question> hello "
  entry "EXPERT> Hi^A^B^C^?^[[2J there."
  entry "Question> csi "
  entry "EXPERT> BoxM-BM-^[2JM-BM-^]0;xM-BM-^\\ "$'\302'"M-BM-^[ end."
  entry "Question> huge "
  entry "EXPERT> Thankyou for using the Korvath Ansobel.$crlf$crlf"
} >expected.log
e2e_expect_file_equals mirdlek.log expected.log

: "${MIRDLEK_KB:=$(dirname "$MIRDLEK")/mirdlek-kb}"
printf '%s\n' "anything at all" "and more" "and the rest" hello csi huge |
  TZ=UTC "$MIRDLEK_KB" trace --log --time 09:05 mirdlek.dat >trace.entries || e2e_fail "trace failed"
tail -n +7 mirdlek.log >program.entries
e2e_expect_file_equals trace.entries program.entries
e2e_pass
