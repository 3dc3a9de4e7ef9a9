# The message catalogue: l10n/app_<lang>.json, turned into C++ at build time.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(VANTYX_L10N_LANGUAGES de en es fr ja ko zh zh_TW)

# Run by the generator: which counts each locale's plural rule puts under "one" and "zero".
add_executable(vantyx_plural_probe ${CMAKE_CURRENT_LIST_DIR}/plural_probe.cpp)
target_link_libraries(vantyx_plural_probe PRIVATE ICU::uc ICU::i18n)
set_target_properties(vantyx_plural_probe PROPERTIES AUTOMOC OFF)

function(vantyx_generate_catalogue target)
    set(l10n_dir ${PROJECT_SOURCE_DIR}/l10n)
    set(generator ${PROJECT_SOURCE_DIR}/cmake/generate_catalogue.py)
    set(include_dir ${CMAKE_CURRENT_BINARY_DIR}/generated/catalogue)
    set(out_dir ${include_dir}/core/l10n)

    set(data)
    set(outputs ${out_dir}/app_localizations_methods.inc ${out_dir}/app_localizations_keys.cpp)
    foreach(lang IN LISTS VANTYX_L10N_LANGUAGES)
        list(APPEND data ${l10n_dir}/app_${lang}.json)
        string(TOLOWER ${lang} file_lang)
        list(APPEND outputs ${out_dir}/app_localizations_${file_lang}.h
                            ${out_dir}/app_localizations_${file_lang}.cpp)
    endforeach()

    add_custom_command(
        OUTPUT ${outputs}
        COMMAND Python3::Interpreter ${generator} --l10n-dir ${l10n_dir} --out-dir ${out_dir}
                --plural-probe $<TARGET_FILE:vantyx_plural_probe>
        DEPENDS ${generator} ${data} vantyx_plural_probe
        COMMENT "Generating the message catalogue"
        VERBATIM)

    target_sources(${target} PRIVATE ${outputs})
    target_include_directories(${target} PUBLIC ${include_dir})
endfunction()
