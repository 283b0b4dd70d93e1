#pragma once
// All of the plain file, path, stream and text helpers in one include.

#include "foundation/date_time.h"
#include "foundation/delete_tree.h"
#include "foundation/file_copy.h"
#include "foundation/file_errors.h"
#include "foundation/file_funcs.h"
#include "foundation/file_handle.h"
#include "foundation/path_funcs.h"
#include "foundation/program_folder.h"
#include "foundation/stream_funcs.h"
#include "foundation/temp_folder.h"
#include "foundation/text_funcs.h"
#include "foundation/trash.h"
#include "foundation/version_block.h"
