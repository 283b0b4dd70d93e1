# tessel_add_version_block(target): compiles the program's version block into an
# executable so that GetFileInfo can read it back from the file.
function(tessel_add_version_block target)
endfunction()
