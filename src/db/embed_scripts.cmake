# Writes one C++ source holding every given .sql file as a raw string literal,
# keyed by the file name without ".sql", so no script is read from disk at run
# time. Run as: cmake -DOUTPUT=file -DSCRIPTS=a.sql|b.sql -P this
cmake_minimum_required(VERSION 3.25)
set(delimiter "~sql~")
string(REPLACE "|" ";" scripts "${SCRIPTS}")

set(entries "")
set(names "")
foreach(script IN LISTS scripts)
  get_filename_component(name "${script}" NAME_WLE)
  if(name IN_LIST names)
    message(FATAL_ERROR "two SQL scripts are named ${name}; script names must be unique")
  endif()
  list(APPEND names "${name}")
  file(READ "${script}" text)
  # The literal would end early; refuse rather than embed a cut script.
  string(FIND "${text}" ")${delimiter}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${script} contains the raw-string terminator )${delimiter}\"")
  endif()
  string(APPEND entries "    {\"${name}\", R\"${delimiter}(${text})${delimiter}\"},\n")
endforeach()

file(WRITE "${OUTPUT}" "// Generated at build time from the .sql files; edit those instead.
#include \"db/embedded_scripts.hpp\"

namespace shop::db {

namespace {

constexpr EmbeddedScript scripts[] = {
${entries}};

}  // namespace

std::span<const EmbeddedScript> embedded_scripts() { return scripts; }

}  // namespace shop::db
")
