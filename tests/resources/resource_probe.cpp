// A Windows executable that links the program's resource object and nothing
// else of note, so that check_resources.py can read the resource directory
// exactly as quiltmark.exe carries it.
int main() {
    return 0;
}
