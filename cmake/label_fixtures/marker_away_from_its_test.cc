// Labels: slow

TEST(Fixture, SeparatedFromItsLabels) {}
