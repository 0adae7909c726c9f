/*
 * Tests the translation table and its lookup in two ways. Tests built on the Translate fixture
 * read the table through translationTable(), switch the process-wide language with setLanguage()
 * and compare what tr() and trId() return. The TranslateScan tests work on C++ source text
 * instead: lex() turns it into tokens, trLiterals() picks out the string literals handed to tr()
 * or trId(), and the last test walks the source tree and looks each of them up among the table's
 * keys. The global operator new is replaced for the whole program, though only one test reads its
 * counter.
 */
#include "common/translate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// Every operator new of this program is counted, so a test can show that a
// call allocates nothing.
namespace {
// Atomic because operator new can be called from any thread. It is constant-initialized, so
// allocations made while other static objects are being constructed already find it ready.
std::atomic<long> allocations{0};
}  // namespace

// The default new[] and nothrow forms forward to this function, so they are counted too;
// over-aligned allocations use a separate overload and are not. Memory comes from malloc(), so
// both operator delete overloads below have to release it with free().
void* operator new(std::size_t size) {
  // Relaxed order is enough: only the number itself matters, and no other data is published
  // through it.
  allocations.fetch_add(1, std::memory_order_relaxed);
  // A request for zero bytes must still yield a non-null pointer. malloc(0) may return null, which
  // would be taken for exhausted memory and thrown as bad_alloc.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// Not inlined: g++ would otherwise take the free() for a mismatch with new.
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
// The compiler may choose this sized form when it knows the object's size. free() has no use for
// the size, so it is ignored.
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// The station's own texts, in table order at the head of the table.
const char* const kStationKeys[] = {
    "Callsign", "Passcode APRS-IS", "Passcode resmi untuk callsign anda. -1 = hanya terima.", "Latitude",
    "Longitude", "Rumah", "Mobil", "Motor", "Pejalan kaki", "Sepeda", "Digipeater", "iGate",
    "Stasiun cuaca", "Kapal", "Truk", "Van", "Jeep", "Komputer / laptop", "Antena", "Pesawat", "Icon APRS",
    "Kode simbol (tabel+kode)", "Komentar beacon", "Path", "Beacon otomatis via RF",
    "Beacon otomatis via APRS-IS", "Interval beacon (menit)", "Stasiun saya", "KIRIM", "Default Windows",
    "Client", "Client + Digipeater", "Mode operasi", "Soundmodem internal (Dire Wolf)",
    "KISS TCP eksternal", "KISS Serial (TNC)", "Tanpa RF (APRS-IS saja)", "Koneksi radio",
    "Audio input (dari radio)", "Audio output (ke radio)", "Modem", "VOX / tanpa PTT", "Serial RTS",
    "Serial DTR", "CAT (Hamlib)", "Aktifkan CAT di tab Radio CAT.",
    "Port dipakai CAT. Pilih PTT CAT, lalu metode RTS/DTR di tab Radio CAT.", "Port PTT", "TXDELAY (ms)",
    "Host KISS", "Port KISS", "Port serial", "Baud", "TNC harus sudah dalam mode KISS.",
    "Izinkan transmit (TX)", "TX di frekuensi amatir butuh izin amatir radio (IAR) yang sah.",
    "Aktif bila mode = Digipeater atau Client + Digipeater, dan TX diizinkan. Duplikat ditahan 30 detik.",
    "Fill-in saja (hanya WIDE1-1)", "Maks WIDEn-N", "Alias tambahan (pisah koma)", "Konek ke APRS-IS",
    "Server", "Port", "Filter", "Contoh: r/-6.2/106.8/200 = radius 200 km. b/CALL* = budlist.",
    "iGate: RF ke APRS-IS", "iGate: pesan APRS-IS ke RF",
    "Hanya pesan untuk stasiun yang terdengar lokal 30 menit terakhir. Butuh TX.",
    "Passcode tidak cocok/kosong: koneksi hanya terima.", "KISS TCP server", "Port KISS server",
    "AGW server (AGWPE)", "Port AGW server", "Izinkan akses dari LAN",
    "Tanpa password: siapa pun di jaringan bisa transmit lewat radio anda.",
    "AGW: frame UI, monitor dan raw. Mode connected AX.25 tidak didukung.", "1/3  BUAT KARAKTER",
    "2/3  DATA STASIUN", "3/3  MODE & RADIO", "Acak", "< Kembali", "Lanjut >", "MULAI!",
    "Semua bisa diubah nanti di Pengaturan.", "File", "Buka GeoJSON / SHP...", "Unduh tile area ini...",
    "Folder data", "Keluar", "Pengaturan", "Chat (%d)###chat", "Chat###chat", "Beacon sekarang", "Tampilan",
    "Animasi 8-bit", "Suara 8-bit",
    "Diputar di speaker, bukan di perangkat audio radio.\nPilih speaker di Pengaturan > Tampilan.",
    "Label callsign", "Jejak gerak", "Tema", "Spektrum & waterfall", "Putar opening",
    "Mode demo (paket simulasi)", "Tentang", "Stasiun", "%d stasiun", "Detail",
    "Pilih stasiun di peta atau daftar.", " (objek)", "Jarak: %.2f km", "Kecepatan: %.0f km/j  Arah: %d",
    "Ketinggian: %.0f m", "Paket: %d  Terakhir: %s", "Path: %s", "Status: %s", "Chat", "Peta", "Peta dasar",
    "Custom (URL Leaflet)", "Tanpa tile (GeoJSON/SHP)", "URL template {z}/{x}/{y}", "Offline (cache saja)",
    "Layer offline", "Tambah GeoJSON / SHP...", "atau seret file ke jendela", "Zoom", "Hapus", "Paket",
    "Soundmodem", "Output Dire Wolf muncul di sini.", "Spektrum", "Radio", "Statistik",
    "RF  terima %d   kirim %d", "IS  terima %d   kirim %d",
    "Digipeat %d    iGate ke IS %d    iGate ke RF %d", "Klien KISS %d    Klien AGW %d", "CHAT SKELVO",
    "Hapus percakapan", "Hapus semua", "[GAGAL]", "[kirim %d/4]", "Pilih lawan bicara...",
    "Ketik pesan untuk memulai petualangan!", "Tidak terkirim. Cek callsign, TX + TNC, atau login APRS-IS.",
    "Hapus?", "Hapus SEMUA percakapan?", "Hapus percakapan dengan %s?",
    "Tidak bisa dibatalkan. Pengiriman ulang yang tertunda ikut berhenti.", "Batal",
    "Halo! Sinyalmu masuk 59, selamat bergabung.", "73 dan sampai jumpa di udara!", "Aktifkan CAT (Hamlib)",
    "cari, mis. IC-7100", "Port CAT", "COM3, atau host:port untuk model jaringan (mis. NET rigctl).",
    "Default radio", "Baud CAT", "Alamat CI-V (Icom)", "Opsional, mis. 0x88. Kosong = default model.",
    "Perintah CAT", "Garis RTS port CAT", "Garis DTR port CAT", "Metode PTT",
    "Dipakai bila PTT di tab Mode & Radio = CAT (Hamlib).", "Set frekuensi saat konek (MHz)",
    "Dalam MHz, mis. 144.390. 0 = tidak mengubah frekuensi radio.", "Satuan MHz: %.0f terlalu besar.",
    "Set mode saat konek", "Jangan ubah", "Kunci mode",
    "Bila radio keluar dari mode di atas, kirim ulang mode itu.", "Rekam trace CAT (diagnosa)",
    "Menulis cat-trace.log di folder data. Menu File > Folder data.",
    "Klik Simpan & Terapkan untuk menyambung.", "Terhubung: %.4f MHz %s", "Menyambung...",
    "Aktifkan time-out timer (TOT) di radio sebagai pengaman PTT.", "Menunggu radio...", "Set frekuensi",
    "Mode & Radio", "Radio CAT", "APRS-IS / iGate", "Server KISS/AGW", "Avatar", "Tampilan###look",
    "Simpan & Terapkan", "Unduh tile offline", "Sumber: %s",
    "Sumber ini tidak mengizinkan unduh massal (kebijakan server).",
    "Tile yang sudah dilihat tetap tersimpan untuk offline.",
    "Pilih Esri, atau Custom URL dengan server yang mengizinkan.", "Zoom minimum", "Zoom maksimum",
    "Area tampilan: %lld tile (batas %d)", "Saya berhak mengunduh sesuai syarat penyedia peta",
    "Mulai unduh", "Batalkan", "%d/%d selesai, %d gagal", "Cahaya peta", "Kecerahan", "Kontras", "Saturasi",
    "Reset", "Mode malam", "Ukuran font", "Otomatis", "Tampilkan opening saat start",
    "Putar opening sekarang", "Aktifkan suara", "Speaker",
    "Senyap: tidak ada speaker selain perangkat audio radio.", "Keluar di: %s", "Tes suara",
    "DEMO (sinyal simulasi)", "Level %.0f dB%s", "  CLIPPING!", "Audio belum aktif", "Lantai", "Rentang",
    "Pusatkan ke saya", "Heading di atas", "Utara di atas", "Spektrum di bawah peta",
    "Audio lewat adapter USB, kabel headset, atau mikrofon/speaker HP.", "belum terpasang",
    "Tidak ada adapter USB. Sambungkan lewat kabel OTG.", "atau host:port",
    "perangkat USB tidak ada atau izin belum diberikan", "Ambil posisi dari GPS", "Menunggu sinyal GPS...",
    "Ikuti GPS (posisi terus diperbarui)", "Warna garis", "RUTE", "Klik titik %c",
    "%d titik - tekan ENGAGE", "Hapus titik", "Mode: kendaraan", "Mode: bebas",
    "Kendaraan: patuh satu arah, tanpa jalur pejalan kaki.\nBebas: semua garis, dua arah.",
    "perlu minimal dua titik", "Tutup rute", "Export GPX...", "Mencari rute...",
    "Klik kanan: tutup / export", "mungkin bukan yang terpendek", "Muat layer garis (SHP/GeoJSON) dulu",
    "tidak ada garis di dekat titik", "tidak ada jalur yang menghubungkan kedua titik",
    "area terlalu besar untuk dirutekan", "file GPX tidak bisa ditulis", "menggambar layer...", "Memuat",
    "Jadikan posisi stasiun saya", "Pusatkan peta di sini", "Pusatkan ke stasiun saya", "MEMUAT...",
    "TEKAN TOMBOL APA SAJA", "Pendek", "Spike", "Panjang", "Kuncir", "Bob", "Botak", "Tidak ada",
    "Kacamata", "Topi", "Headset", "Anting", "Handy talky", "Jaket", "Hoodie", "Rompi", "Celana panjang",
    "Celana pendek", "Rok", "Sneakers", "Boots", "Sandal", "Male", "Female", "Gender", "Warna kulit",
    "Rambut", "Model rambut", "Aksesoris", "Kaus", "Model jaket", "Celana", "Model celana", "Sepatu",
    "Model sepatu", "CAT (Hamlib) dimulai", "PTT CAT dipilih tetapi CAT tidak aktif: TX diblokir",
    "KISS server di port %d", "AGW server di port %d", "Soundmodem berjalan dengan PTT CAT",
    "Soundmodem Dire Wolf berjalan", "RF mati", "Soundmodem OK", "Soundmodem berhenti", "TNC belum konek",
    "TNC OK", "Serial TNC terbuka: ", "TNC (KISS) terhubung", "TNC terputus",
    "Isi callsign dulu sebelum beacon", "Beacon tidak terkirim (cek TX aktif, TNC, atau login APRS-IS)",
    "Pesan tidak terkirim: aktifkan TX + TNC, atau login APRS-IS dengan passcode", "APRS-IS mati",
    "APRS-IS menghubungkan...", "APRS-IS OK (hanya terima)", "Terhubung ke APRS-IS ",
    "APRS-IS timeout, konek ulang", "port CAT tidak valid", "alamat CI-V tidak valid",
    "gagal ekstrak rigctld (Hamlib)", "gagal menjalankan rigctld (kode %lu)", "kirim ",
    "rigctld berhenti (cek model, port, dan baud)", "radio tidak menjawab", "radio error %d",
    "radio menolak perintah (%d)", "mode radio berubah ", "kunci mode: kembalikan ke ",
    "gagal ekstrak soundmodem (Dire Wolf)", "gagal tulis direwolf.conf",
    "gagal menjalankan soundmodem (kode %lu)", "host tidak ditemukan: ", "gagal konek ke ",
    "koneksi terputus", " tidak bisa dipakai", "tidak bisa buka ", "konfigurasi ", " gagal",
    "serial terputus", "audio input tidak bisa dibuka", "audio input terputus", "bukan GeoJSON yang valid",
    "tidak ada fitur (koordinat harus WGS84 lon/lat)",
    "proyeksi tidak didukung (pakai WGS84, UTM, atau Web Mercator)", "bukan file SHP",
    "SHP tidak berisi geometri WGS84", "file tidak bisa dibaca",
    "Sumber ini tidak mengizinkan unduh massal", "Matikan mode offline dulu",
    "%lld tile, batas %d. Perkecil area atau zoom.", "APRS Skelvo sudah berjalan.",
    "Direct3D 11 tidak tersedia.", "Data DTED tidak bisa dibaca", "Pilih file DTED dulu",
    "Pilih data DTED...", "Perbesar peta untuk melihat DTED", "Kontur: mati", "Kontur %d m", "ELEVASI",
    "Tutup elevasi", "Tutup", "Tinggi titik %c", "Isi (m dpl)", "Kelengkungan bumi (k=4/3)", "Tampilkan",
    "Ulangi titik", "%.2f km - LOS bebas, celah minimum %.0f m", "%.2f km - tertutup mulai %.2f km dari A",
    "Tanah %.0f m | garis %.0f m | celah %.0f m - %s", "TERTUTUP", "bebas", "Profil elevasi", "Kembali 2D",
    "3D - tinggi x%.1f", "Geser: 1 jari. Putar: pelintir 2 jari. Miring: 2 jari naik/turun",
    "Geser: klik kiri tahan. Putar/miring: tombol tengah tahan",
};

// Restores English after each test: the language is process-wide.
struct Translate : ::testing::Test {
  // The index is also the column in a row's text array: 0 is Indonesian, which serves as the key,
  // 1 is English and 2 is Japanese.
  void TearDown() override { setLanguage(1); }
};

// translationTable() returns the first row and writes the row count to its reference argument.
// Copying the rows into a vector gives the tests size() and range loops.
std::vector<Translation> table() {
  int count = 0;
  const Translation* rows = translationTable(count);
  return std::vector<Translation>(rows, rows + count);
}

// The printf conversions of a text in order, "%%" included.
std::vector<std::string> conversions(const char* text) {
  std::vector<std::string> found;
  for (const char* p = text; *p; ++p) {
    if (*p != '%') continue;
    // start stays on the % while p moves to the character after it. For "%%" none of the loops
    // below advances, so the second % is taken as the conversion letter and not as the start of
    // another conversion. Each loop tests *p first because strchr() also finds the terminating
    // null, which would let p run past the end.
    const char* start = p++;
    while (*p && std::strchr("-+ #0", *p)) ++p;
    while (*p && (std::isdigit(static_cast<unsigned char>(*p)) || *p == '.' || *p == '*')) ++p;
    while (*p && std::strchr("hlLqjzt", *p)) ++p;
    // A text ending inside a conversion, such as "50%", gives "%(unfinished)". The break is needed
    // because the for loop's ++p would step over the terminator.
    if (!*p) {
      found.push_back(std::string(start) + "(unfinished)");
      break;
    }
    // p rests on the conversion letter, so p + 1 as the end of the range takes that letter in.
    found.emplace_back(start, p + 1);
  }
  return found;
}

TEST_F(Translate, StationKeysLeadTheTableInOrder) {
  std::vector<Translation> rows = table();
  const size_t count = sizeof kStationKeys / sizeof kStationKeys[0];
  // Pins the length of the list above, so an entry added or dropped there fails here instead of
  // quietly changing how many rows are compared.
  ASSERT_EQ(count, 373u);
  // Fatal, since the loop would index past the vector if the table had fewer rows. More rows are
  // fine: those after the first 373 are not compared here.
  ASSERT_GE(rows.size(), count);
  for (size_t i = 0; i < count; ++i) EXPECT_STREQ(rows[i].text[0], kStationKeys[i]) << "row " << i;
}

// Covers the whole table, including rows beyond the station's own keys.
TEST_F(Translate, RowsAreWellFormed) {
  std::set<std::string> keys;
  for (const Translation& row : table()) {
    const char* key = row.text[0];
    // insert() returns false in second for a key that is already present. Lookup goes by content,
    // so of two rows with the same key one could not be reached.
    EXPECT_TRUE(keys.insert(key).second) << "repeated key: " << key;
    for (int column = 1; column < 3; ++column) {
      const char* text = row.text[column];
      // Fatal, unlike the checks after it, because they dereference text.
      ASSERT_NE(text, nullptr) << key;
      EXPECT_NE(*text, '\0') << key;
      // A translated text used as a format string receives the arguments written for the key, so
      // conversions must agree in kind and order. A %s where the key has %d would make printf read
      // an int as a pointer.
      EXPECT_EQ(conversions(text), conversions(key)) << key << " / " << text;
      // A widget identity after "###" stays the same in every language.
      const char* id = std::strstr(key, "###");
      // Both sides are compared from ### to the end of the text, so "Chat (%d)###chat" demands
      // "###chat" in each translation. If the translation has no ###, its side is null, and
      // EXPECT_STREQ treats null as different from any string.
      if (id) EXPECT_STREQ(std::strstr(text, "###"), id) << key;
      else EXPECT_EQ(std::strstr(text, "###"), nullptr) << text;
    }
  }
}

// Holds a sample of rows to their exact wording, which the structural checks would not notice
// changing. The column number is the language index, so text[lang] is the expected result of
// tr(text[0]) after setLanguage(lang).
TEST_F(Translate, FixedWordings) {
  struct Row {
    const char* text[3];
  } rows[] = {
      {"Callsign", "Callsign", "コールサイン"},
      {"Passcode resmi untuk callsign anda. -1 = hanya terima.",
       "The official passcode for your callsign. -1 = receive only.",
       "あなたのコールサインの正規パスコード。-1 は受信専用。"},
      {"< Kembali", "< Back", "< 戻る"},
      {" (objek)", " (object)", " (オブジェクト)"},
      {"Diputar di speaker, bukan di perangkat audio radio.\nPilih speaker di Pengaturan > Tampilan.",
       "Played on the speakers, not on the radio's audio device.\nChoose the speaker in Settings > Appearance.",
       "無線機用ではなくスピーカーで再生します。\n出力先は 設定 > 外観 で選べます。"},
      {"Hapus?", "Delete?", "削除しますか?"},
      {"Simpan & Terapkan", "Save & Apply", "保存して適用"},
      {"CHAT SKELVO", "CHAT SKELVO", "チャットスケルボ"},
      {"APRS Skelvo sudah berjalan.", "APRS Skelvo is already running.", "APRS Skelvoは既に起動しています。"},
      {"Kontur %d m", "Contours %d m", "等高線 %d m"},
  };
  for (const Row& row : rows) {
    for (int lang = 0; lang < 3; ++lang) {
      setLanguage(lang);
      EXPECT_STREQ(tr(row.text[0]), row.text[lang]) << row.text[0];
    }
  }
}

TEST_F(Translate, LookupIsByExactContent) {
  setLanguage(1);
  const char* unknown = "Teks yang tidak ada";
  // EXPECT_EQ on two const char* values compares addresses. A text without a row must come back as
  // the very pointer passed in, so the caller shows its own text untranslated.
  EXPECT_EQ(tr(unknown), unknown);
  const char* empty = "";
  EXPECT_EQ(tr(empty), empty);
  // A copy of the key finds the row: content, not pointer.
  char copy[64];
  std::strcpy(copy, "kirim ");
  // The trailing blank is part of the key: "kirim " has a row, while "kirim" among the cases below
  // has none.
  EXPECT_STREQ(tr(copy), "send ");
  // Whether a row was found is read from the pointer: an unknown text comes back as itself, so any
  // other address means a hit. The misses differ from a real key only by a space, a letter's case,
  // a conversion letter or a line break turned into a space.
  struct Case {
    const char* key;
    bool found;
  } cases[] = {
      {" (objek)", true},  {"(objek)", false},   {" (objek) ", false}, {"kirim", false},
      {"Kontur %d m", true}, {"Kontur %s m", false}, {"hapus?", false},
      {"Kendaraan: patuh satu arah, tanpa jalur pejalan kaki.\nBebas: semua garis, dua arah.", true},
      {"Kendaraan: patuh satu arah, tanpa jalur pejalan kaki. Bebas: semua garis, dua arah.", false},
  };
  for (const Case& c : cases) EXPECT_EQ(tr(c.key) != c.key, c.found) << '"' << c.key << '"';
  // Indonesian gives the key's own row text.
  setLanguage(0);
  EXPECT_STREQ(tr(copy), "kirim ");
  // Same content but another address: the result does not point into the caller's buffer, even
  // when the text reads the same.
  EXPECT_NE(tr(copy), copy);
}

// tr() runs for every label of every frame.
TEST_F(Translate, LookupAllocatesNothing) {
  tr("Peta");  // the index is built on the first call
  // The list mixes keys with an unknown text and an empty one, so lookups that miss are measured
  // as well as those that hit.
  const char* texts[] = {"Peta", "Kontur %d m", " (objek)", "Teks yang tidak ada", ""};
  // Summing the lengths makes use of every result, so the calls cannot be dropped as having no
  // effect. No gtest macro stands inside the loops, because one could allocate and spoil the
  // count.
  size_t length = 0;
  // Read after the first tr() call has built the index, so the difference taken below covers the
  // loops alone.
  long before = allocations.load();
  for (int lang = 0; lang < 3; ++lang) {
    setLanguage(lang);
    for (const char* text : texts) length += std::strlen(tr(text));
  }
  EXPECT_EQ(allocations.load() - before, 0);
  EXPECT_GT(length, 0u);
}

TEST_F(Translate, LanguageIndex) {
  setLanguage(2);
  EXPECT_EQ(language(), 2);
  EXPECT_STREQ(tr("Hapus?"), "削除しますか?");
  // The language is 2 when the loop starts, so the first bad index shows that it is replaced by 1
  // and not simply ignored.
  for (int bad : {7, -1, 3}) {
    setLanguage(bad);
    EXPECT_EQ(language(), 1) << bad;
  }
  EXPECT_STREQ(languageName(0), "Bahasa Indonesia");
  EXPECT_STREQ(languageName(1), "English");
  EXPECT_STREQ(languageName(2), "日本語");
  // The name lookup follows the same rule as setLanguage(): an index outside 0 to 2 gives the
  // entry for 1.
  EXPECT_STREQ(languageName(3), "English");
  EXPECT_STREQ(languageName(-1), "English");
}

// trId() joins the translated text, "###" and the id. Only the part before ### depends on the
// language.
TEST_F(Translate, TrIdKeepsIdentityAcrossLanguages) {
  const char* expected[3] = {"Hapus?###del", "Delete?###del", "削除しますか?###del"};
  for (int lang = 0; lang < 3; ++lang) {
    setLanguage(lang);
    EXPECT_EQ(trId("Hapus?", "del"), expected[lang]);
    EXPECT_EQ(trId("Pengaturan", "settings"), std::string(tr("Pengaturan")) + "###settings");
  }
  // Runs with language 2 still set. A text without a row passes through as it does in tr(), and
  // the id is appended all the same.
  EXPECT_EQ(trId("Teks lain", "x"), "Teks lain###x");
}

// [SECTION] Source scan: every literal given to tr() or trId() is a key.

struct Token {
  // Numbers and character literals are Other. A Punctuation token holds exactly one character, so
  // "->" arrives as "-" and ">", and "::" as two ":" tokens.
  enum Kind { Identifier, String, Punctuation, Other } kind;
  std::string text;  // a string literal's decoded bytes
  // The line where the token starts; for adjacent literals joined into one token, the line of the
  // first.
  int line;
};

// Decodes the escapes of an ordinary string literal's body.
std::string unescape(const std::string& body) {
  std::string out;
  for (size_t i = 0; i < body.size(); ++i) {
    char c = body[i];
    // An ordinary character is copied. So is a backslash at the very end of the body, which has
    // nothing after it to escape.
    if (c != '\\' || i + 1 == body.size()) {
      out += c;
      continue;
    }
    char e = body[++i];
    switch (e) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case 'a': out += '\a'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'v': out += '\v'; break;
      case 'x': {
        int value = 0;
        // A hex escape takes all the hex digits that follow it, as in C++. \x41 gives 4 * 16 + 1 =
        // 65, the letter A. Looking at body[i + 1] before consuming it leaves i on the last digit
        // used, where the outer loop's ++i expects it.
        while (i + 1 < body.size() && std::isxdigit(static_cast<unsigned char>(body[i + 1])))
          value = value * 16 + std::stoi(std::string(1, body[++i]), nullptr, 16);
        out += static_cast<char>(value);
        break;
      }
      default:
        // An octal escape has at most three digits: e is the first and the loop takes up to two
        // more. \102 goes 1, then 1 * 8 + 0 = 8, then 8 * 8 + 2 = 66, the letter B.
        if (e >= '0' && e <= '7') {
          int value = e - '0';
          for (int n = 0; n < 2 && i + 1 < body.size() && body[i + 1] >= '0' && body[i + 1] <= '7'; ++n)
            value = value * 8 + (body[++i] - '0');
          out += static_cast<char>(value);
        } else {
          out += e;  // \\ \" \' \?
        }
    }
  }
  return out;
}

// A small C++ lexer: comments dropped, adjacent string literals joined.
std::vector<Token> lex(const std::string& src) {
  std::vector<Token> tokens;
  int line = 1;
  size_t i = 0, n = src.size();
  // Appends to the previous token if that is a string too, as the compiler does with adjacent
  // literals. Blanks, comments and encoding prefixes leave no token between them, so a text split
  // over several source lines becomes one string.
  auto addString = [&](std::string text, int at) {
    if (!tokens.empty() && tokens.back().kind == Token::String) tokens.back().text += text;
    else tokens.push_back({Token::String, std::move(text), at});
  };
  while (i < n) {
    char c = src[i];
    // A newline is also white space, so it has to be tested before isspace(), or lines would go
    // uncounted.
    if (c == '\n') {
      ++line, ++i;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (src.compare(i, 2, "//") == 0) {
      while (i < n && src[i] != '\n') ++i;
    } else if (src.compare(i, 2, "/*") == 0) {
      size_t end = src.find("*/", i + 2);
      end = end == std::string::npos ? n : end + 2;
      for (size_t k = i; k < end; ++k) line += src[k] == '\n';
      i = end;
    } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      size_t start = i;
      while (i < n && (std::isalnum(static_cast<unsigned char>(src[i])) || src[i] == '_')) ++i;
      std::string word = src.substr(start, i - start);
      // A prefix directly before a quote belongs to the literal and produces no token. If it did,
      // the literal in tr(u8"Kontur %d m") would not stand alone as the argument and trLiterals()
      // would pass over it.
      bool prefix = word == "u8" || word == "u" || word == "U" || word == "L";
      // These words open a raw string only when a quote follows at once; anywhere else they are
      // ordinary identifiers.
      bool raw = word == "R" || word == "u8R" || word == "uR" || word == "UR" || word == "LR";
      if (i < n && src[i] == '"' && raw) {
        size_t open = src.find('(', i);
        // The characters between the quote and the parenthesis are the delimiter and must recur at
        // the end: R"src( closes only at )src", so a )" inside the body does not end it.
        std::string close = ")" + src.substr(i + 1, open - i - 1) + "\"";
        size_t end = src.find(close, open);
        // Without an end the rest cannot be split, so scanning stops and the tokens found so far
        // are returned. The check can wait until here: with open at npos, substr() takes the rest
        // of src and find() from npos gives npos again.
        if (open == std::string::npos || end == std::string::npos) break;
        // Saved before the newlines in the body are counted, so that the token carries the line on
        // which the literal starts.
        int at = line;
        std::string body = src.substr(open + 1, end - open - 1);
        for (char b : body) line += b == '\n';
        // Passed on without unescape(), because a backslash in a raw string stands for itself.
        addString(body, at);
        i = end + close.size();
      } else if (!(i < n && src[i] == '"' && prefix)) {
        tokens.push_back({Token::Identifier, word, line});
      }
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      // A quote inside a number is a digit separator, as in 1'000; left over, it would open a
      // character literal. A sign belongs to the number only after an exponent letter, as in 1e-5.
      // Reading src[i - 1] stays within the number, as its first character is a digit.
      size_t start = i;
      while (i < n && (std::isalnum(static_cast<unsigned char>(src[i])) || src[i] == '.' || src[i] == '\'' ||
                       ((src[i] == '+' || src[i] == '-') && std::strchr("eEpP", src[i - 1]))))
        ++i;
      tokens.push_back({Token::Other, src.substr(start, i - start), line});
    } else if (c == '"' || c == '\'') {
      // A backslash takes the following character with it, so an escaped quote does not end the
      // literal.
      size_t start = ++i;
      while (i < n && src[i] != c && src[i] != '\n') i += src[i] == '\\' ? 2 : 1;
      // Stepping two characters over a backslash at the end of src can leave i beyond n, hence the
      // clamp.
      std::string body = src.substr(start, std::min(i, n) - start);
      ++i;
      // Character literals are consumed by the same branch but stay out of the strings. That way
      // the quote in '"' does not open a string that would swallow the code after it.
      if (c == '"') addString(unescape(body), line);
      else tokens.push_back({Token::Other, body, line});
    } else {
      tokens.push_back({Token::Punctuation, std::string(1, c), line});
      ++i;
    }
  }
  return tokens;
}

// One text argument and where it starts, for the file and line in the failure message.
struct Found {
  std::string text;
  int line;
};

// p should be a single character, as no punctuation token is longer.
bool isPunct(const Token& t, const char* p) { return t.kind == Token::Punctuation && t.text == p; }

// The literals given as the text of tr(...) or trId(..., id): the whole first
// argument, or each branch of a conditional in it.
std::vector<Found> trLiterals(const std::string& src) {
  std::vector<Token> t = lex(src);
  std::vector<Found> found;
  // Writing i + 1 < size() keeps t[i + 1] in range and also handles an empty token list, for which
  // size() - 1 would wrap to a huge number.
  for (size_t i = 0; i + 1 < t.size(); ++i) {
    // Identifiers are compared whole, so str("no") does not match.
    if (t[i].kind != Token::Identifier || (t[i].text != "tr" && t[i].text != "trId")) continue;
    if (!isPunct(t[i + 1], "(")) continue;
    // The lexer splits "->", so its ">" is the token right before the name. A qualified call is
    // preceded by ":" and still counts.
    if (i > 0 && (isPunct(t[i - 1], ".") || isPunct(t[i - 1], ">"))) continue;  // some other member tr
    // The first argument ends at a comma or closing parenthesis outside nested brackets. In
    // trId("Hapus?", "del") the comma ends it, which keeps the id "del" out of the result.
    size_t begin = i + 2, end = begin;
    for (int depth = 0; end < t.size(); ++end) {
      if (t[end].kind == Token::Punctuation) {
        const std::string& p = t[end].text;
        // Tested before depth changes, so the parenthesis closing the call itself is met at depth
        // 0 and ends the search.
        if (depth == 0 && (p == "," || p == ")")) break;
        if (p == "(" || p == "[" || p == "{") ++depth;
        if (p == ")" || p == "]" || p == "}") --depth;
      }
    }
    auto boundary = [&](size_t k) { return isPunct(t[k], "?") || isPunct(t[k], ":"); };
    for (size_t k = begin; k < end; ++k) {
      if (t[k].kind != Token::String) continue;
      // A literal counts only if it fills the argument or a branch of a conditional. In tr(on ?
      // "RF mati" : "TNC OK") the first has ? before it and : after it, the second : before it and
      // the argument's end after it. In tr(format("no %d", 1).c_str()) a parenthesis comes before
      // the literal, so it is left out.
      bool before = k == begin || boundary(k - 1);
      // The end is tested first because end equals t.size() when the call is not closed, and t[k +
      // 1] would then lie outside the vector.
      bool after = k + 1 == end || boundary(k + 1);
      if (before && after) found.push_back({t[k].text, t[k].line});
    }
  }
  return found;
}

TEST(TranslateScan, FindsTheTextArguments) {
  // The delimiter src is required: the sample contains a raw string of its own, whose )" would end
  // a plain R"( literal.
  const std::string src = R"src(
    // tr("in a comment")
    /* trId("in a block", "x") */
    ImGui::Text("%s", tr("Peta"));
    auto label = trId("Hapus?", "del");
    const char* s = tr("Diputar di speaker, bukan di perangkat audio radio.\n"
                       "Pilih speaker di Pengaturan > Tampilan.");
    log(tr(on ? "RF mati" : "TNC OK"));
    tr(u8"Kontur %d m");
    tr(R"(Hapus semua)");
    char q = '"'; tr("\x41\102");
    tr(variable); tr(format("no %d", 1).c_str()); other.tr("no"); str("no");
    const char* tr(const char* text);
  )src";
  std::vector<std::string> texts;
  for (const Found& f : trLiterals(src)) texts.push_back(f.text);
  // Results come in source order and decoded, so "\x41\102" appears as "AB". The calls with a
  // variable or a nested format() and the declaration of tr() add nothing.
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "Peta", "Hapus?",
                       "Diputar di speaker, bukan di perangkat audio radio.\nPilih speaker di Pengaturan > Tampilan.",
                       "RF mati", "TNC OK", "Kontur %d m", "Hapus semua", "AB"}));
}

// Walks the whole checkout rather than a list of folders, so that a folder
// added later is scanned too. Skipped: hidden folders, build folders (they
// hold a CMakeCache.txt) and the tests, which pass unknown texts to tr() on
// purpose and compare against the code's own texts.
TEST(TranslateScan, EverySourceTextHasARow) {
  // Holds keys by content, to be compared with the decoded literals that trLiterals() returns.
  std::set<std::string> keys;
  for (const Translation& row : table()) keys.insert(row.text[0]);
  namespace fs = std::filesystem;
  // The build has to define SKELVO_SOURCE_DIR as the path of the checkout. The iterator visits the
  // entries below root and not root itself, so a checkout that lies in a hidden folder is still
  // scanned.
  const fs::path root = SKELVO_SOURCE_DIR;
  int files = 0, texts = 0;
  for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied);
       it != fs::recursive_directory_iterator(); ++it) {
    const fs::path& path = it->path();
    if (it->is_directory()) {
      // Recursion must be switched off while the iterator stands on the folder, before ++it would
      // enter it; its siblings are still visited. Only the top-level tests folder equals root /
      // "tests", because the iterator forms its paths by appending to root.
      if (path.filename().string().starts_with(".") || path == root / "tests" ||
          fs::exists(path / "CMakeCache.txt"))
        it.disable_recursion_pending();
      continue;
    }
    std::string ext = path.extension().string();
    if (!it->is_regular_file() || (ext != ".cpp" && ext != ".h" && ext != ".cc" && ext != ".hpp")) continue;
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    ++files;
    for (const Found& f : trLiterals(text.str())) {
      ++texts;
      // Not fatal, so one run reports each text that lacks a row.
      EXPECT_TRUE(keys.count(f.text)) << "no translation row for \"" << f.text << "\" at "
                                      << fs::relative(path, root).string() << ":" << f.line;
    }
  }
  // Without these two checks, a tree with no sources or a scanner that recognizes no call would
  // pass with nothing tested.
  EXPECT_GT(files, 0);
  EXPECT_GT(texts, 0);
  // Puts the number of literals examined into the test report.
  RecordProperty("texts", texts);
}

}  // namespace
