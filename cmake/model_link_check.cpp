// Linked with the model and the platform alone (see src/CMakeLists.txt): it only has to link.
int main()
{
    return 0;
}
