" mirdlek knowledge bases: the file mirdlek.dat, and *.dat files that look
" like one (a count line first, after any comment lines, and a NOMATCH or
" *ALIAS* line further down).

function! s:LooksLikeKnowledgeBase() abort
  let l:lines = getline(1, 500)
  let l:first = 0
  while l:first < len(l:lines) && l:lines[l:first] =~# '^;'
    let l:first += 1
  endwhile
  if l:first >= len(l:lines) || l:lines[l:first] !~# '^\s*[+-]\=\d'
    return 0
  endif
  return match(l:lines, '^\(NOMATCH\|\*ALIAS\* .*\)\r\=$') >= 0
endfunction

autocmd BufNewFile,BufRead mirdlek.dat setfiletype mirdlek
autocmd BufRead *.dat if s:LooksLikeKnowledgeBase() | setfiletype mirdlek | endif

" The program reads mirdlek.dat one byte a character, in code page 437, so
" that is how the editor reads and writes it too, whatever 'fileencodings'
" says for other files.
autocmd BufReadPre mirdlek.dat let s:fileencodings = &fileencodings | set fileencodings=cp437
autocmd BufReadPost mirdlek.dat if exists('s:fileencodings')
      \ | let &fileencodings = s:fileencodings | unlet s:fileencodings | endif
