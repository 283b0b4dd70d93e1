# Writes the COMMANDS section of tessel-cli's man page (a help2man include
# file) from each command's own --help, so the page says what the program says.
#   cmake -DPROGRAM=path/to/tessel-cli -DOUT=file.h2m -P cli_commands_h2m.cmake
set(commands info render convert extract wav save loading)
set(text "[COMMANDS]\n")
foreach(command IN LISTS commands)
  execute_process(COMMAND "${PROGRAM}" ${command} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} ${command} --help failed (${status})")
  endif()
  # roff: a backslash is written \e, and a line may not begin with a dot or a quote.
  string(REPLACE "\\" "\\e" help "${help}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
  string(APPEND text ".SS ${command}\n.nf\n${help}.fi\n")
endforeach()
string(APPEND text "\n[SEE ALSO]\n.BR tessel (1)\n")
file(WRITE "${OUT}" "${text}")
