// The words and icon kind of each tool an agent asks to use, shared by the consent dialog, the
// activity and the first run.
export type IconKind = "shell" | "web" | "edit" | "file";

export interface ToolWords {
  // The words after "Wants to ".
  title: string;
  // The key over the subject in the facts box.
  subjectKey: string;
  icon: IconKind;
}

const toolWords = new Map<string, ToolWords>([
  ["Read", { title: "read a file", subjectKey: "File", icon: "file" }],
  ["Glob", { title: "look through your files", subjectKey: "Pattern", icon: "file" }],
  ["Grep", { title: "search inside your files", subjectKey: "Searching for", icon: "file" }],
  ["Write", { title: "create a file", subjectKey: "File", icon: "edit" }],
  ["Edit", { title: "change a file", subjectKey: "File", icon: "edit" }],
  ["NotebookEdit", { title: "change a notebook", subjectKey: "Notebook", icon: "edit" }],
  ["Bash", { title: "run a command", subjectKey: "Command", icon: "shell" }],
  ["WebSearch", { title: "search the web", subjectKey: "Search", icon: "web" }],
  ["WebFetch", { title: "open a page on the web", subjectKey: "Address", icon: "web" }],
  ["Task", { title: "work on its own for a while", subjectKey: "Instruction", icon: "shell" }],
]);

const otherTool: ToolWords = {
  title: "do something here",
  subjectKey: "What it sent",
  icon: "file",
};

export const wordsOfTool = (tool: string): ToolWords => toolWords.get(tool) ?? otherTool;

// The icon for the first word of a summary: the tool table's, where the activity's own verbs
// also count.
const activityVerbs = new Map<string, IconKind>([
  ["Pushed", "shell"],
  ["Saved", "shell"],
  ["Removed", "shell"],
  ["Made", "shell"],
  ["Updated", "shell"],
  ["Opened", "shell"],
  ["Looked", "file"],
]);

export const iconKindOfTool = (tool: string): IconKind => wordsOfTool(tool).icon;

export const iconKindOfWord = (word: string): IconKind =>
  activityVerbs.get(word) ?? iconKindOfTool(word);
