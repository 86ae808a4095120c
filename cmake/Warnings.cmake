# SPDX-License-Identifier: GPL-3.0-or-later

# Project-wide compiler flags: warnings everywhere, optionally fatal, optional sanitizers.
add_compile_options(-Wall -Wextra)
if(VENDLORE_WERROR)
    add_compile_options(-Werror)
endif()
if(VENDLORE_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()
