# The DOS build: 16-bit real-mode objects from the same g++, linked into tiny-model programs.
#
# add_dos_objects(<target> SOURCES <file.cpp|file.S>...)
#     An OBJECT library of DOS code. C++ is compiled with g++ -m16 for a 386, freestanding and
#     size-optimised (with link-time optimisation: the objects hold GIMPLE, not code); .S files are assembled as 16-bit code. The include path is the repository
#     root (#include "frame/dos.h"). Only freestanding headers and header-only parts of the
#     standard library work: there is no C library and no libstdc++ at link time.
#
# add_dos_program(<NAME> FORMAT EXE|COM OBJECTS <object-library>... [STACK <bytes>] [LINKER_SCRIPT <file>]
#                 [LINK_OPTIONS <option>...] [FILE_NAME <file>])
#     Links the object libraries with frame/link.ld (unused sections dropped), and writes
#     ${DOS_OUTPUT_DIR}/<NAME>.EXE or <NAME>.COM plus the link map <NAME>.map next to the ELF
#     file in the calling folder's build directory. Every program needs frame_dos among its
#     objects (start-up code and platform layer) and one function `int main()`.
#     STACK is the stack size in bytes (multiple of 4, default DOS_DEFAULT_STACK = 4096).
#     LINKER_SCRIPT replaces frame/link.ld for a program with a layout of its own (a resident
#     program keeps its resident part first, resident/CMakeLists.txt); it must define the symbols
#     that mzwrap reads. LINK_OPTIONS go to the link as they stand (-Wl,...). FILE_NAME replaces
#     <NAME>.EXE|COM as the program's file name (lookups/CMakeLists.txt: EXE programs named .COM).
#     The target dos_<NAME> builds the program; depend on it to use the file.
#     An EXE's header asks DOS for exactly: image + cleared data (.bss) + stack, rounded to
#     paragraphs (minimum = maximum allocation); everything above stays free for child programs.
#     A COM gets what DOS gives a COM (the largest free block).
#
# Example (tests/fixtures/dos/CMakeLists.txt):
#     add_dos_objects(fixture_hello SOURCES hello.cpp)
#     add_dos_program(HELLO FORMAT EXE OBJECTS fixture_hello frame_dos)
#
# add_dos_utility(<NAME> STACK <bytes> [DOC <file>])
#     One of the utilities in its own folder (pluglist/, dyemeter/), laid out as the frame is: the
#     folder's *.cpp is logic and joins both builds, except main.cpp (the entry point); platform/*.cpp
#     reaches the machine (the driver gate) and exists only in the DOS build, where the unit tests
#     link their fakes instead. Makes <folder>_host (a static library of the logic over frame_host),
#     <folder>_dos and the program <NAME>.EXE (with frame_dos), and copies DOC beside it.
#
# Besides, every header of frame/, pluglist/, dyemeter/, lookups/, resident/, standins/ and cp437/ (their
# platform/ folders included) is compiled on its own
# (target header_check, part of the default build), so each one includes what it uses.

set(DOS_DEFAULT_STACK 4096)
set(DOS_LINKER_SCRIPT ${CMAKE_SOURCE_DIR}/frame/link.ld)

find_program(DOS_OBJCOPY NAMES objcopy REQUIRED)

# -m16 selects the 64-bit libstdc++ configuration, whose headers want gnu/stubs-32.h from a
# 32-bit C library; an empty one is all the freestanding headers need.
set(DOS_SYSTEM_INCLUDE ${CMAKE_BINARY_DIR}/dos_include)
file(CONFIGURE OUTPUT ${DOS_SYSTEM_INCLUDE}/gnu/stubs-32.h
     CONTENT "/* Empty: DOS programs use no C library. */\n")

# For size, where every byte is loaded from disk on each run and held in memory below the 640 KiB line:
#   -flto               the whole program is optimised at the link, across files (inlining of the
#                       small service and output functions, unused code gone); objects hold GIMPLE
#                       and the link runs through g++ (see add_dos_program).
#   -malign-data=abi    arrays and strings aligned as the ABI needs them (1-4 bytes), not to the
#                       32 bytes that suit a cache line; a DOS program gains nothing by the padding.
#   -Oz                 size before speed even where -Os would take a longer instruction for speed
#                       (constants through push/pop, no alignment); the reports wait on DOS and the
#                       driver, not on the processor.
#
# Stack locals: -m16 code is 32-bit code in a 16-bit segment, so a local on the stack is reached
# through ESP, and each access carries an address-size prefix (67h) and a SIB byte, where a static
# is reached by its 16-bit address alone. A local stays in a register unless its address is taken
# or it is a record; where such a local is used often, the size work keeps it static instead, and
# the static says so with a pointer here ("stack locals").
set(DOS_CXX_FLAGS
    -m16 -march=i386 -Oz -fomit-frame-pointer -mpreferred-stack-boundary=2 -mregparm=3
    -ffreestanding -fno-pic -fno-pie -fno-exceptions -fno-rtti -fno-threadsafe-statics
    -fno-use-cxa-atexit -fno-asynchronous-unwind-tables -ffunction-sections -fdata-sections
    -flto -malign-data=abi -std=c++20)
set(DOS_ASM_FLAGS -m16 -march=i386 -fno-pic -fno-pie)

function(add_dos_objects target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES")
    if(NOT arg_SOURCES)
        message(FATAL_ERROR "add_dos_objects(${target}): no SOURCES")
    endif()
    add_library(${target} OBJECT ${arg_SOURCES})
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
    target_include_directories(${target} SYSTEM PRIVATE ${DOS_SYSTEM_INCLUDE})
    target_compile_options(${target} PRIVATE
        "$<$<COMPILE_LANGUAGE:CXX>:${DOS_CXX_FLAGS}>"
        "$<$<COMPILE_LANGUAGE:ASM>:${DOS_ASM_FLAGS}>")
    # Host-only settings (sanitizers, coverage, -fPIE) must never reach 16-bit code.
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE OFF
                                               CXX_EXTENSIONS OFF)
endfunction()

function(add_dos_program name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "FORMAT;STACK;LINKER_SCRIPT;FILE_NAME" "OBJECTS;LINK_OPTIONS")
    if(NOT arg_FORMAT MATCHES "^(EXE|COM)$")
        message(FATAL_ERROR "add_dos_program(${name}): FORMAT must be EXE or COM")
    endif()
    if(NOT arg_OBJECTS)
        message(FATAL_ERROR "add_dos_program(${name}): no OBJECTS")
    endif()
    if(NOT arg_STACK)
        set(arg_STACK ${DOS_DEFAULT_STACK})
    endif()
    if(NOT arg_LINKER_SCRIPT)
        set(arg_LINKER_SCRIPT ${DOS_LINKER_SCRIPT})
    endif()
    string(TOLOWER ${arg_FORMAT} format)

    set(elf ${CMAKE_CURRENT_BINARY_DIR}/${name}.elf)
    set(image ${CMAKE_CURRENT_BINARY_DIR}/${name}.bin)
    set(map ${CMAKE_CURRENT_BINARY_DIR}/${name}.map)
    # DOS tells the formats apart by the MZ signature, not by the name: FILE_NAME names a program whose
    # name says .COM where its format is EXE.
    if(NOT arg_FILE_NAME)
        set(arg_FILE_NAME ${name}.${arg_FORMAT})
    endif()
    set(program ${DOS_OUTPUT_DIR}/${arg_FILE_NAME})

    set(objects "")
    foreach(lib IN LISTS arg_OBJECTS)
        list(APPEND objects "$<TARGET_OBJECTS:${lib}>")
    endforeach()

    add_custom_command(
        OUTPUT ${elf} ${map}
        # --defsym must come before -T: the script's DEFINED(__stack_size) is decided when the
        # script is read, so a later --defsym would leave every program the default stack.
        # The link-time optimisation runs in the link, so the link goes through the compiler driver
        # with the compile flags; it links only this way, with the script, static and with no C
        # library or start files.
        COMMAND ${CMAKE_CXX_COMPILER} ${DOS_CXX_FLAGS} -static -no-pie -nostdlib
                -Wl,--gc-sections -Wl,--no-warn-rwx-segments -Wl,--build-id=none
                -Wl,--defsym=__stack_size=${arg_STACK} ${arg_LINK_OPTIONS} -T ${arg_LINKER_SCRIPT} -Wl,-Map=${map} -o ${elf} ${objects}
        # The default script too: another script may include it (lookups/link.ld does).
        DEPENDS ${arg_OBJECTS} ${objects} ${arg_LINKER_SCRIPT} ${DOS_LINKER_SCRIPT}
        COMMAND_EXPAND_LISTS
        COMMENT "Linking DOS program ${name}")
    add_custom_command(
        OUTPUT ${program}
        COMMAND ${DOS_OBJCOPY} -O binary ${elf} ${image}
        COMMAND mzwrap --format ${format} --elf ${elf} --image ${image} --output ${program}
        DEPENDS ${elf} mzwrap
        COMMENT "Wrapping ${arg_FILE_NAME}")
    add_custom_target(dos_${name} ALL DEPENDS ${program})
    set_target_properties(dos_${name} PROPERTIES DOS_FILE ${program})
endfunction()

function(add_dos_utility name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "STACK;DOC" "")
    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    file(GLOB logic CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    list(REMOVE_ITEM logic ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
    file(GLOB platform CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/platform/*.cpp)

    add_library(${folder}_host STATIC ${logic})
    target_include_directories(${folder}_host PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${folder}_host PUBLIC frame_host)

    add_dos_objects(${folder}_dos SOURCES ${logic} ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp ${platform})
    add_dos_program(${name} FORMAT EXE OBJECTS ${folder}_dos frame_dos STACK ${arg_STACK})

    if(arg_DOC)
        set(doc ${DOS_OUTPUT_DIR}/${arg_DOC})
        add_custom_command(OUTPUT ${doc}
                           COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/${arg_DOC} ${doc}
                           DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${arg_DOC}
                           COMMENT "Copying ${arg_DOC}")
        add_custom_target(${folder}_doc ALL DEPENDS ${doc})
    endif()
endfunction()

# Each header compiles on its own: one generated translation unit per header.
function(add_header_check)
    set(units "")
    foreach(dir frame pluglist dyemeter lookups resident standins cp437)
        file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/${dir}/*.h
             ${CMAKE_SOURCE_DIR}/${dir}/platform/*.h)
        foreach(header IN LISTS headers)
            string(MAKE_C_IDENTIFIER ${header} unit)
            set(file ${CMAKE_BINARY_DIR}/header_check/${unit}.cpp)
            file(CONFIGURE OUTPUT ${file} CONTENT "#include \"${header}\"\n")
            list(APPEND units ${file})
        endforeach()
    endforeach()
    if(units)
        add_library(header_check OBJECT ${units})
        target_include_directories(header_check PRIVATE ${CMAKE_SOURCE_DIR})
    endif()
endfunction()
add_header_check()
