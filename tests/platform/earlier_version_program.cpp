// A program file laid out as earlier versions were: the version block among the other
// read-only data, in no section of its own.
extern "C" {
extern const char kovaVersionBlock[];
__attribute__((used)) const char kovaVersionBlock[] = "\x01KOVA-VERSION-BLOCK\x02"
                                                      "ProductVersion=21.0.0.7\n"
                                                      "FileVersion=21.0.0.7\n"
                                                      "MAJ=14/11/2024\n"
                                                      "\x03";
}

int main()
{
    return 0;
}
