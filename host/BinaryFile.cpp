#include "host/BinaryFile.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

bool BinaryFile::read(const std::string& path, std::string& bytes, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        error = "cannot read '" + path + "'";
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    if (in.bad())
    {
        error = "error while reading '" + path + "'";
        return false;
    }
    return true;
}

bool BinaryFile::write(const std::string& path, const std::string& bytes, std::string& error)
{
    const std::filesystem::path target(path);
    std::string name(".");
    name += target.filename().string();
    name += ".partial-";
    name += std::to_string(::getpid());
    const std::string tmp = (target.parent_path() / name).string();
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out)
        {
            std::remove(tmp.c_str());
            error = "cannot write '" + path + "'";
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec)
    {
        std::remove(tmp.c_str());
        error = "cannot write '" + path + "': " + ec.message();
        return false;
    }
    return true;
}
