" mirdlek knowledge bases. What a line is depends on where it stands (the
" count above it decides how many lines follow), which a syntax file cannot
" follow; so this colours what a line shows by itself: comment and sample
" question lines, NOMATCH headers, lines that hold a number alone (counts),
" alias lines and their quotes, and the tokens the program replaces. The
" language server (mirdlek-kb lsp) says what each line really is.

if exists('b:current_syntax')
  finish
endif

syntax match mirdlekComment /^;.*$/ contains=mirdlekSample
syntax match mirdlekSample /^;?.*$/ contained
syntax match mirdlekNoMatch /^NOMATCH$/
syntax match mirdlekCount /^\s*[+-]\=\d\+\s*$/
syntax match mirdlekAlias /^\*ALIAS\* .*$/ contains=mirdlekAliasMark,mirdlekQuote
syntax match mirdlekAliasMark /^\*ALIAS\* / contained
syntax match mirdlekQuote /"/ contained

" Reply tokens in the letter cases the program knows; *LF*, *BYE* and
" *DELAY* act in any case.
syntax match mirdlekToken /\*\(keyword\|KEYWORD\|Keyword\|rest\|REST\|ROS\|ros\|next\|TIME\|USER\|user\|LAST\|TIMEOFDAY\|timeofday\)\*/
syntax match mirdlekToken /\c\*\(lf\|bye\|delay\)\*/

highlight default link mirdlekComment Comment
highlight default link mirdlekSample SpecialComment
highlight default link mirdlekNoMatch Statement
highlight default link mirdlekCount Number
highlight default link mirdlekAlias Identifier
highlight default link mirdlekAliasMark Keyword
highlight default link mirdlekQuote Delimiter
highlight default link mirdlekToken Special

let b:current_syntax = 'mirdlek'
