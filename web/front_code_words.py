#!/usr/bin/env python3
"""Writes SCOWL's lists at some sizes as the page's checker takes them.

    web/front_code_words.py OUT FOLDER LIST,LIST SIZE [SIZE...]

For each size, a line "#SIZE" and then that size's words, each once, in
byte order, front-coded: each line is one character giving how many
leading letters the word shares with the one before (chr(48 + n)) and then
the letters that follow. Only the words the checker keeps are written
(those of the letters a to z alone), and a word already at a smaller size
keeps that one. The checker module turns this back into lists of one word
a line (web/src/check_main.cpp).
"""
import re
import sys

kLongestShared = 40  # chr(48 + 40) is 'X': never a small letter, never '#'


def shared_length(before, word):
    n = 0
    while n < min(len(before), len(word), kLongestShared) and before[n] == word[n]:
        n += 1
    return n


def main():
    out, folder, lists, sizes = sys.argv[1], sys.argv[2], sys.argv[3].split(','), sys.argv[4:]
    seen = set()
    lines = []
    for size in sizes:
        words = set()
        for name in lists:
            with open(folder + name + size, 'rb') as file:
                for line in file.read().decode('latin-1').split('\n'):
                    word = line.rstrip('\r')
                    if re.fullmatch('[a-z]+', word) and word not in seen:
                        words.add(word)
        seen |= words
        lines.append('#' + size)
        before = ''
        for word in sorted(words):
            n = shared_length(before, word)
            lines.append(chr(48 + n) + word[n:])
            before = word
    with open(out, 'w', encoding='ascii', newline='\n') as file:
        file.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
