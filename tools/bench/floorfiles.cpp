// The least work of writing a payload's files, for the small-files benchmark:
//   floorfiles.exe LIST DEST [--data BLOB] [--threads N]
// LIST (UTF-8) has one entry a line: "D relative\folder" or "F SIZE relative\file",
// folders before what they hold. Every folder is made with one CreateDirectoryW.
// Without --data each file is created empty (CreateFileW, CloseHandle): the
// cost of the files themselves. With --data the files get their bytes, taken in
// list order from BLOB (read whole before the clock starts), and a last-write
// time: CreateFileW, WriteFile, SetFileInformationByHandle, CloseHandle, the
// fewest calls that write a file with its stored time. --threads N spreads the
// files over N threads once their folders exist. Prints
//   seconds=S files=N folders=N
// (S from the first folder to the last close) and exits 1 on any failure.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Entry {
  std::wstring path;
  size_t size = 0;
  size_t offset = 0;
};

std::wstring Wide(const std::string& s) {
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(n, L'\0');
  if (n) MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), &w[0], n);
  return w;
}

bool ReadWhole(const wchar_t* path, std::string* out) {
  FILE* f = _wfopen(path, L"rb");
  if (!f) return false;
  char buf[1 << 16];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, n);
  bool ok = !ferror(f);
  fclose(f);
  return ok;
}

bool WriteOne(const Entry& e, const std::string* data) {
  HANDLE h = CreateFileW(e.path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  if (data) {
    DWORD written = 0;
    if (e.size)
      ok = WriteFile(h, data->data() + e.offset, static_cast<DWORD>(e.size), &written, nullptr) &&
           written == e.size;
    FILE_BASIC_INFO info = {};
    info.LastWriteTime.QuadPart = 132444736000000000LL;  // 2020-09-13 12:26:40 UTC
    ok = ok && SetFileInformationByHandle(h, FileBasicInfo, &info, sizeof info);
  }
  return CloseHandle(h) && ok;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    fwprintf(stderr, L"usage: floorfiles LIST DEST [--data BLOB] [--threads N]\n");
    return 2;
  }
  const wchar_t* blob_path = nullptr;
  unsigned threads = 1;
  for (int i = 3; i + 1 < argc; i += 2) {
    std::wstring a = argv[i];
    if (a == L"--data") {
      blob_path = argv[i + 1];
    } else if (a == L"--threads") {
      threads = static_cast<unsigned>(wcstoul(argv[i + 1], nullptr, 10));
    } else {
      fwprintf(stderr, L"floorfiles: unknown option %ls\n", argv[i]);
      return 2;
    }
  }
  if (threads < 1) threads = 1;
  std::string list, blob;
  if (!ReadWhole(argv[1], &list)) {
    fwprintf(stderr, L"floorfiles: cannot read %ls\n", argv[1]);
    return 2;
  }
  if (blob_path && !ReadWhole(blob_path, &blob)) {
    fwprintf(stderr, L"floorfiles: cannot read %ls\n", blob_path);
    return 2;
  }
  std::wstring dest = argv[2];
  std::vector<std::wstring> folders;
  std::vector<Entry> files;
  size_t at = 0, offset = 0;
  while (at < list.size()) {
    size_t end = list.find('\n', at);
    if (end == std::string::npos) end = list.size();
    std::string line = list.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() < 3) continue;
    if (line[0] == 'D') {
      folders.push_back(dest + L"\\" + Wide(line.substr(2)));
    } else if (line[0] == 'F') {
      size_t space = line.find(' ', 2);
      if (space == std::string::npos) continue;
      Entry e;
      e.size = std::strtoul(line.substr(2, space - 2).c_str(), nullptr, 10);
      e.offset = offset;
      offset += e.size;
      e.path = dest + L"\\" + Wide(line.substr(space + 1));
      files.push_back(e);
    }
  }
  if (blob_path && offset > blob.size()) {
    fwprintf(stderr, L"floorfiles: the list needs %zu bytes, the data has %zu\n", offset,
             blob.size());
    return 2;
  }
  LARGE_INTEGER f, t0, t1;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&t0);
  for (const std::wstring& d : folders) {
    if (!CreateDirectoryW(d.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      fwprintf(stderr, L"floorfiles: cannot make %ls (error %lu)\n", d.c_str(), GetLastError());
      return 1;
    }
  }
  const std::string* data = blob_path ? &blob : nullptr;
  std::vector<int> failed(threads, 0);
  auto run = [&](unsigned t) {
    for (size_t i = t; i < files.size(); i += threads)
      if (!WriteOne(files[i], data)) failed[t] = 1;
  };
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(run, t);
  run(0);
  for (std::thread& t : pool) t.join();
  QueryPerformanceCounter(&t1);
  for (int x : failed)
    if (x) {
      fwprintf(stderr, L"floorfiles: a file could not be written\n");
      return 1;
    }
  wprintf(L"seconds=%.4f files=%zu folders=%zu\n",
          static_cast<double>(t1.QuadPart - t0.QuadPart) / f.QuadPart, files.size(),
          folders.size());
  return 0;
}
