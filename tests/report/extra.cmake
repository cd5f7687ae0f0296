# The save-safety test waits out the database's busy timeout (5 s a statement) again and again
# while another program holds kv.mdb: three minutes on a quiet machine, over ten on a loaded one.
set_tests_properties(tst_savesafety PROPERTIES TIMEOUT 1500)
# Two minutes on a loaded machine.
set_tests_properties(tst_road PROPERTIES TIMEOUT 600)
