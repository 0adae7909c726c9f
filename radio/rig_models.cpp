/*
 * Runs rigctld --list as a child process, gathers its output and turns the printed table into
 * model numbers and names. rigModels owns the process and its time limit; parseRigList works on
 * the text alone, cutting columns at the offsets found in the header line. A missing program, a
 * failed start or a text without that header gives an empty list.
 */
#include <cstdlib>

#include "common/util.h"
#include "radio/find_program.h"
#include "radio/rig.h"

std::vector<RigModel> rigModels(const std::string& engineDir) {
  makeDirs(engineDir);
  std::string exe = findProgram("rigctld");
  if (exe.empty()) return {};
  Child child;
  if (!child.start(exe, {"--list"}, engineDir)) return {};
  std::string text;
  // At most about 3 s: 300 passes of 10 ms.
  for (int pass = 0; pass < 300; ++pass) {
    // Sampled before the drain: if the process ended after an earlier drain, this pass still
    // collects its last lines before the loop breaks.
    bool ended = !child.running();
    if (ended) child.stop();  // joins the reader, so that every line is queued
    for (const auto& line : child.drainLines()) text += line + "\n";
    if (ended) break;
    sleepMs(10);
  }
  child.stop();  // a rigctld still printing
  return parseRigList(text);
}

std::vector<RigModel> parseRigList(const std::string& text) {
  std::vector<RigModel> rows;
  std::vector<std::string> lines = split(text, '\n');
  size_t header = 0;
  while (header < lines.size() && lines[header].find("Rig #") == std::string::npos) ++header;
  if (header == lines.size()) return rows;
  const std::string& head = lines[header];
  size_t mfgColumn = head.find("Mfg"), modelColumn = head.find("Model"), versionColumn = head.find("Version");
  if (mfgColumn == std::string::npos || modelColumn == std::string::npos || modelColumn < mfgColumn)
    return rows;
  // A Version column left of the model one would cut nothing: read to the end.
  if (versionColumn != std::string::npos && versionColumn < modelColumn) versionColumn = std::string::npos;

  for (size_t i = header + 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    // atoi gives 0 for a blank line or one that starts with words, so such lines are dropped. A
    // line shorter than the model column would make substr throw.
    int number = atoi(line.c_str());
    if (number <= 0 || line.size() <= modelColumn) continue;
    std::string maker = trim(line.substr(mfgColumn, modelColumn - mfgColumn));
    std::string model = trim(line.substr(
        modelColumn, versionColumn == std::string::npos ? std::string::npos : versionColumn - modelColumn));
    rows.push_back({number, maker + " " + model});
  }
  return rows;
}
